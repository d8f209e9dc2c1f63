#include "platform/OutputFile.h"

#include "platform/Exception.h"
#include "platform/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

void WriteText(TOutputFile& file, const std::string& text) {
  file.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The Exception text that constructing a TOutputFile for path throws.
std::string CreateError(const std::string& path) {
  try {
    TOutputFile file(path);
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(OutputFile, WritesSmallAndLargePiecesAndCommits) {
  TTempDirectory dir;
  const std::string target = dir / "out.bin";
  std::string expected;
  {
    TOutputFile file(target);
    EXPECT_EQ(file.Path(), target);
    for (int i = 0; i < 1000; ++i) {  // many small writes cross the buffer's end
      const std::string piece = std::to_string(i) + ",";
      WriteText(file, piece);
      expected += piece;
    }
    const std::string big(200000, 'x');  // larger than the buffer
    WriteText(file, big);
    expected += big;
    WriteText(file, "end");
    expected += "end";
    EXPECT_FALSE(IsFile(target)) << "nothing appears under the target's name before Commit";
    file.Commit();
  }
  EXPECT_EQ(ReadBytes(target), expected);
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"out.bin"});
}

TEST(OutputFile, NewFileModeFollowsUmask) {
  TTempDirectory dir;
  const mode_t old = ::umask(027);
  {
    TOutputFile file(dir / "a");
    file.Commit();
  }
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_size, 0);  // a commit without writes leaves an empty file
}

TEST(OutputFile, ReplacesExistingFileAndKeepsItsMode) {
  TTempDirectory dir;
  const std::string target = dir / "out.mlt";
  WriteBytes(target, std::string(5000, 'o'));
  ::chmod(target.c_str(), 0604);
  {
    TOutputFile file(target);
    WriteText(file, "new");
    file.Commit();
  }
  EXPECT_EQ(ReadBytes(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"out.mlt"});
}

TEST(OutputFile, UncommittedFileLeavesTargetAsItWas) {
  TTempDirectory dir;
  const std::string target = dir / "out.raw";
  WriteBytes(target, "earlier");
  {
    TOutputFile file(target);
    WriteText(file, std::string(100000, 'n'));
  }
  EXPECT_EQ(ReadBytes(target), "earlier");
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"out.raw"});
}

TEST(OutputFile, RefusesReadOnlyFileAndDirectoryTargets) {
  TTempDirectory dir;
  const std::string readOnly = dir / "locked.bmp";
  WriteBytes(readOnly, "keep me");
  ::chmod(readOnly.c_str(), 0444);
  const std::string directory = dir / "folder.bmp";
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);

  EXPECT_EQ(CreateError(readOnly), "Cannot create file " + readOnly);
  EXPECT_EQ(CreateError(directory), "Cannot create file " + directory);
  {
    TAsOrdinaryUser user;  // also refused for a user the permission bits do stop
    EXPECT_EQ(CreateError(readOnly), "Cannot create file " + readOnly);
  }
  EXPECT_EQ(ReadBytes(readOnly), "keep me");
  EXPECT_TRUE(std::filesystem::is_directory(directory));
  EXPECT_EQ(DirectoryNames(dir.Path()), (std::vector<std::string>{"folder.bmp", "locked.bmp"}));
}

TEST(OutputFile, RefusesMissingOrUnwritableDirectory) {
  TTempDirectory dir;
  const std::string missing = dir / "no/such/dir/out.mlt";
  EXPECT_EQ(CreateError(missing), "Cannot create file " + missing);
  EXPECT_EQ(CreateError(dir.Path() + "/"), "Cannot create file " + dir.Path() + "/");

  const std::string closed = dir / "closed";
  ASSERT_EQ(::mkdir(closed.c_str(), 0555), 0);
  const std::string target = closed + "/out.mlt";
  {
    TAsOrdinaryUser user;
    EXPECT_EQ(CreateError(target), "Cannot create file " + target);
  }
  EXPECT_TRUE(DirectoryNames(closed).empty());
}

// A 255-byte picture name gives a 259-byte preview name: refused before any
// byte is written, not at the rename after all of them.
TEST(OutputFile, RefusesANameTooLongForTheFileSystemAtOnce) {
  TTempDirectory dir;
  for (const size_t length : {size_t(256), size_t(259)}) {
    const std::string target = dir / (std::string(length - 8, 'p') + "_mlt.bmp");
    EXPECT_EQ(CreateError(target), "Cannot create file " + target) << length;
    EXPECT_TRUE(DirectoryNames(dir.Path()).empty()) << length;
  }
  const std::string longest = dir / (std::string(251, 'p') + ".bmp");  // 255 bytes: allowed
  TOutputFile file(longest);
  WriteText(file, "fits");
  file.Commit();
  EXPECT_EQ(ReadBytes(longest), "fits");
}

TEST(OutputFile, FailingWriteKeepsEarlierFileAndLeavesNoTemporary) {
  TTempDirectory dir;
  const std::string target = dir / "out.raw";
  WriteBytes(target, "earlier");
  // Fails in a buffer flush during Write (200 KiB) and, for a short file, in
  // the final flush of Commit.
  for (const size_t size : {size_t(200000), size_t(5000)}) {
    const std::string message = RunWithFileSizeLimit(4096, [&] {
      TOutputFile file(target);
      WriteText(file, std::string(size, 'z'));
      file.Commit();
    });
    EXPECT_EQ(message, "Stream write error") << size;
    EXPECT_EQ(ReadBytes(target), "earlier");
    EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"out.raw"});
  }
}

TEST(OutputFile, NoWriteOrCommitAfterAFailedWrite) {
  TTempDirectory dir;
  const std::string target = dir / "out.raw";
  const std::string message = RunWithFileSizeLimit(4096, [&] {
    TOutputFile file(target);
    try {
      WriteText(file, std::string(100000, 'z'));
    } catch (const Exception&) {
    }
    file.Commit();  // must not rename a file that lacks bytes
  });
  EXPECT_EQ(message, "Stream write error");
  EXPECT_TRUE(DirectoryNames(dir.Path()).empty());
}

}  // namespace
