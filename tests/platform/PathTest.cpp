#include "platform/Path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The separator a join or a merge adds.
const std::string S(1, kPathSeparator);

TEST(Path, SplitIntoDriveDirectoryNameAndExtension) {
  struct TCase {
    std::string path, drive, directory, name, extension;
  };
  const std::vector<TCase> cases{
      {"C:\\Pictures\\castle.bmp", "C:", "\\Pictures\\", "castle", ".bmp"},
      {"C:/Pictures/castle.old.BMP", "C:", "/Pictures/", "castle.old", ".BMP"},
      {"./pics\\castle", "", "./pics\\", "castle", ""},  // both separators on every system
      {"my.pics/castle", "", "my.pics/", "castle", ""},
      {"castle.bmp", "", "", "castle", ".bmp"},
      {"C:castle.bmp", "C:", "", "castle", ".bmp"},
      {"C:", "C:", "", "", ""},
      {"C:\\\\castle.bmp", "C:", "\\\\", "castle", ".bmp"},  // doubled separators kept
      {"ab:c.bmp", "", "", "ab:c", ".bmp"},                  // a colon counts only second
      {"\\:x.bmp", "\\:", "", "x", ".bmp"},
      {"P/.bmp", "", "P/", "", ".bmp"},
      {"", "", "", "", ""},
      // "." and ".." are directories, "." also in front of an extension; a ".."
      // there stays the name, so that no name climbs to the parent.
      {".", "", ".", "", ""},
      {"..", "", "..", "", ""},
      {"C:\\P\\.", "C:", "\\P\\.", "", ""},
      {"..\\..bmp", "", "..\\.", "", ".bmp"},
      {"q/...bmp", "", "q/", "..", ".bmp"},
      {"q/...", "", "q/", "..", "."},
      {"D:\\Bilder\\\xE4pfel.BMP", "D:", "\\Bilder\\", "\xE4pfel", ".BMP"},  // bytes as they are
  };
  for (const TCase& c : cases) {
    const TPathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.drive, c.drive) << c.path;
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
    EXPECT_EQ(std::string(parts.drive) + std::string(parts.directory) + std::string(parts.name) +
                  std::string(parts.extension),
              c.path);
    EXPECT_EQ(FileNameOf(c.path), c.path.substr(c.path.size() - FileNameOf(c.path).size())) << c.path;
  }
}

TEST(Path, FileNameAfterTheLastSeparatorOrTheDrive) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/usr/bin/dapplework", "dapplework"},
      {"C:\\Tools\\DAPPLEWORK.EXE", "DAPPLEWORK.EXE"},
      {"out/a\\b.mlt", "b.mlt"},
      {"C:b.mlt", "b.mlt"},
      {"\\:b.mlt", "b.mlt"},  // the drive ends after the separator
      {"b.mlt", "b.mlt"},
      {"dir/", ""},
      {"", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(FileNameOf(path), name) << path;
}

TEST(Path, MergeAddsOnlyTheMissingSeparatorAndDot) {
  struct TCase {
    std::string drive, directory, name, extension, path;
  };
  const std::vector<TCase> cases{
      {"C:", "\\P\\", "castle_mlt", "bmp", "C:\\P\\castle_mlt.bmp"},
      {"", "a/b/", "castle", ".raw", "a/b/castle.raw"},
      {"", "a\\b\\", "castle", "raw", "a\\b\\castle.raw"},  // either separator ends a directory
      {"", ".", "", "mlt", "." + S + ".mlt"},
      {"", "..\\.", "_mlt", "bmp", "..\\." + S + "_mlt.bmp"},
      {"C:", "", "castle", "MLT", "C:castle.MLT"},
      {"", "", "castle", "", "castle"},
      {"", "", "", "", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MergePath(c.drive, c.directory, c.name, c.extension), c.path) << c.path;
  }
}

TEST(Path, JoinsWithTheSystemsSeparator) {
  struct TCase {
    std::string directory, name, path;
  };
  std::vector<TCase> cases{
      {"out", "a.mlt", "out" + S + "a.mlt"},
      {"out/", "a.mlt", "out/a.mlt"},
      {"", "a.mlt", "a.mlt"},  // beside the working directory, not in the root
      {"/", "home", "/home"},
  };
#ifdef _WIN32
  cases.push_back({"C:\\", "a.bmp", "C:\\a.bmp"});
  cases.push_back({"out\\", "a.mlt", "out\\a.mlt"});
#else
  cases.push_back({"out\\", "a.mlt", "out\\/a.mlt"});  // a backslash is a byte of a name here
#endif
  for (const TCase& c : cases) EXPECT_EQ(JoinPath(c.directory, c.name), c.path) << c.directory;

  EXPECT_EQ(PathComponents("//a///b/"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(PathComponents("").empty());
#ifdef _WIN32
  EXPECT_EQ(PathComponents("a\\b/c"), (std::vector<std::string>{"a", "b", "c"}));
#else
  EXPECT_EQ(PathComponents("a\\b/c"), (std::vector<std::string>{"a\\b", "c"}));
#endif
}

TEST(Path, RootsAndAbsolutePathsAsTheSystemHasThem) {
  struct TRootCase {
    std::string path, root;
    size_t length;
  };
  struct TAbsoluteCase {
    std::string path, working, absolute;
  };
#ifdef _WIN32
  const std::vector<TRootCase> roots{
      {"C:\\Pictures", "C:\\", 3},
      {"c:/x", "c:\\", 3},
      {"\\\\nas\\pics\\a", "\\\\nas\\pics\\", 11},
      {"//nas/pics", "\\\\nas\\pics\\", 10},
      {"\\\\nas", "", 0},  // a server without a share
      {"C:x", "", 0},
      {"\\x", "", 0},
      {"x", "", 0},
  };
  const std::vector<TAbsoluteCase> absolutes{
      {"D:\\a", "C:\\w", "D:\\a"},
      {"x", "C:\\w", "C:\\w\\x"},
      {"E:name", "C:\\w", "E:\\name"},  // from the drive's root
      {"\\top", "D:\\w", "D:\\top"},    // from the working directory's root
      {"\\top", "", ""},
      {"x", "", ""},
  };
#else
  const std::vector<TRootCase> roots{
      {"/home/ann", "/", 1}, {"//x", "/", 1}, {"C:\\x", "", 0}, {"x", "", 0}, {"", "", 0},
  };
  const std::vector<TAbsoluteCase> absolutes{
      {"/a", "/w", "/a"}, {"x", "/w", "/w/x"}, {"", "/w", "/w/"}, {"x", "", ""}, {"x", "w", ""},
  };
#endif
  for (const TRootCase& c : roots) {
    const TPathRoot root = SplitRoot(c.path);
    EXPECT_EQ(root.text, c.root) << c.path;
    EXPECT_EQ(root.length, c.length) << c.path;
    EXPECT_EQ(RootOf(c.path), c.root) << c.path;
  }
  for (const TAbsoluteCase& c : absolutes) {
    EXPECT_EQ(AbsolutePath(c.path, c.working), c.absolute) << c.path << " in " << c.working;
  }
}

TEST(Path, CaseAndSeparatorsCountOnlyWhereTheSystemIgnoresThem) {
#ifdef _WIN32
  EXPECT_TRUE(SamePathText("C:\\Pics", "c:/pics"));
  EXPECT_EQ(FoldPathCase("C:\\Pics\\A.BMP"), "c:\\pics\\a.bmp");
#else
  EXPECT_FALSE(SamePathText("/Pics", "/pics"));
  EXPECT_EQ(FoldPathCase("/Pics/A.BMP"), "/Pics/A.BMP");
#endif
  EXPECT_TRUE(SamePathText("a\xE4", "a\xE4"));
  EXPECT_FALSE(SamePathText("a", "ab"));
  EXPECT_EQ(FoldPathCase("\xC4"), "\xC4");  // only ASCII letters fold
}

}  // namespace
