#include "browse/BmpSearch.h"

#include "platform/DirectorySearch.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class BmpSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string longName = std::string(240, 'L') + ".bmp";
    std::map<std::string, size_t> files = {
        {"a.bmp", 100},    {"c.bmp", 50},        {"b.bmp", 70},  {"d.bmp", 0},      {"f.txt", 10},
        {".bmp", 5},       {".hidden.bmp", 5},   {"x.bmpx", 10}, {"x.bmp.txt", 10}, {"bmp", 10},
        {"mixed.BmP", 10}, {"\xFF\xFE.bmp", 10}, {longName, 10},
    };
    // "A.BMP" beside "a.bmp" is one file where names ignore case.
#ifdef _WIN32
    files["G.BMP"] = 10;
#else
    files["A.BMP"] = 10;
#endif
    for (const auto& [name, size] : files) WriteBytes(dir / name, std::string(size, 'B'));
    ASSERT_TRUE(MakeDirectory(dir / "e.bmp"));
    expected = {"a.bmp", "b.bmp", "c.bmp", "mixed.BmP", ".bmp", ".hidden.bmp", "\xFF\xFE.bmp", longName};
#ifdef _WIN32
    expected.push_back("G.BMP");
    // Hidden and system files are listed too: the search asks for every entry.
    ASSERT_TRUE(SetAttributes(dir / "c.bmp", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SetAttributes(dir / "b.bmp", FILE_ATTRIBUTE_READONLY));
#else
    expected.push_back("A.BMP");
    ASSERT_EQ(::symlink("a.bmp", (dir / "link.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("e.bmp", (dir / "dirlink.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("d.bmp", (dir / "emptylink.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("gone.bmp", (dir / "dangling.bmp").c_str()), 0);
    expected.push_back("link.bmp");
#endif
    expected = Sorted(expected);
  }
  TTempDirectory dir;
  std::vector<std::string> expected;
};

TEST_F(BmpSearch, ListsNonEmptyFilesEndingInBmpInAnyCase) {
  EXPECT_EQ(Sorted(FindBmpFiles(dir.Path())), expected);
  // The directory may be named with a trailing separator, as a root is.
  EXPECT_EQ(Sorted(FindBmpFiles(dir.Path() + kPathSeparator)), expected);
#ifdef _WIN32
  EXPECT_EQ(Sorted(FindBmpFiles(dir.Path() + "/")), expected);
#endif
}

// The command line's JPEG search: both extensions in any case, nothing else;
// the BMP search never lists them.
TEST(JpegSearch, ListsNonEmptyJpgAndJpegFilesInAnyCase) {
  TTempDirectory dir;
  for (const char* name : {"a.jpg", "b.JPEG", "c.JpG", ".jpeg", "d.jpe", "e.jpgx", "f.bmp", "jpg", "g.png"}) {
    WriteBytes(dir / name, "x");
  }
  WriteBytes(dir / "empty.jpg", "");
  ASSERT_TRUE(MakeDirectory(dir / "folder.jpeg"));
  EXPECT_EQ(Sorted(FindJpegFiles(dir.Path())), Sorted({"a.jpg", "b.JPEG", "c.JpG", ".jpeg"}));
  EXPECT_EQ(FindBmpFiles(dir.Path()), std::vector<std::string>{"f.bmp"});
}

TEST_F(BmpSearch, MissingOrUnreadableDirectoryGivesNothing) {
  EXPECT_TRUE(FindBmpFiles(dir / "missing").empty());
  EXPECT_TRUE(FindBmpFiles(dir / "a.bmp").empty());  // a file, not a directory
#ifdef _WIN32
  // No such drive, no such server.
  EXPECT_TRUE(FindBmpFiles(UnusedDrive() + "\\").empty());
  EXPECT_TRUE(FindBmpFiles("\\\\nosuchserver\\share").empty());
#else
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0311), 0);
  {
    TAsOrdinaryUser user;
    EXPECT_TRUE(FindBmpFiles(dir.Path()).empty());
  }
#endif
}

TEST_F(BmpSearch, SearchDirectoryReportsKindsAndSizes) {
  std::map<std::string, TDirectoryEntry> seen;
  EXPECT_TRUE(SearchDirectory(dir.Path(), [&](const TDirectoryEntry& e) { seen[e.name] = e; }));
  EXPECT_EQ(seen.count("."), 0u);
  EXPECT_EQ(seen.count(".."), 0u);
  EXPECT_TRUE(seen["e.bmp"].isDirectory);
  EXPECT_EQ(seen["e.bmp"].size, 0u);
  EXPECT_EQ(seen["c.bmp"].size, 50u);
  EXPECT_FALSE(seen["c.bmp"].isDirectory);
#ifdef _WIN32
  EXPECT_EQ(seen.size(), expected.size() + 6);  // d, f.txt, x.bmpx, x.bmp.txt, bmp, e
#else
  // Links are followed; a dangling one is skipped.
  EXPECT_EQ(seen.count("dangling.bmp"), 0u);
  ASSERT_EQ(seen.count("link.bmp"), 1u);
  EXPECT_FALSE(seen["link.bmp"].isDirectory);
  EXPECT_EQ(seen["link.bmp"].size, 100u);
  EXPECT_TRUE(seen["dirlink.bmp"].isDirectory);
  EXPECT_EQ(seen.size(), expected.size() + 8);  // d, f.txt, x.bmpx, x.bmp.txt, bmp, e, dirlink, emptylink
#endif

  EXPECT_FALSE(SearchDirectory(dir / "missing", [&](const TDirectoryEntry&) { ADD_FAILURE(); }));
}

}  // namespace
