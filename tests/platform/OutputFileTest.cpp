#include "platform/OutputFile.h"

#include "platform/DirectorySearch.h"
#include "platform/Exception.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstring>
#include <string>
#include <thread>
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

// A mapped file is filled in place from several threads (each telling of
// its filled bytes) and appears whole at Commit; no Write is taken once mapped; one never committed leaves
// the earlier file and no temporary. (Windows writes instead: nothing to map.)
TEST(OutputFile, AMappedFileFilledInPlace) {
  TTempDirectory dir;
  const std::string target = dir / "out.bin";
  WriteBytes(target, "earlier");
  constexpr size_t kSize = size_t(3) << 20;
  std::string expected(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) expected[i] = char(i * 7 % 251);
  {
    TOutputFile file(target);
    uint8_t* bytes = file.Map(kSize);
    if (bytes == nullptr) GTEST_SKIP() << "no mapped files here";
    EXPECT_EQ(file.Map(kSize), nullptr) << "mapped once";
    EXPECT_THROW(WriteText(file, "x"), Exception);
    std::thread half([&] {
      std::memcpy(bytes, expected.data(), kSize / 2);
      file.Filled(0, kSize / 2);
    });
    std::memcpy(bytes + kSize / 2, expected.data() + kSize / 2, kSize - kSize / 2);
    file.Filled(kSize / 2, kSize);
    half.join();
    EXPECT_EQ(ReadBytes(target), "earlier") << "filled is not committed";
  }
  EXPECT_EQ(ReadBytes(target), "earlier") << "never committed";
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"out.bin"});
  {
    TOutputFile file(target);
    uint8_t* bytes = file.Map(kSize);
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, expected.data(), kSize);
    file.Filled(kSize / 3, 2 * kSize);  // clipped to the file
    file.Commit();
  }
  EXPECT_TRUE(ReadBytes(target) == expected);
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"out.bin"});
}

#ifdef _WIN32
TEST(OutputFile, NewFileIsPlainAndAReplacedFileKeepsHiddenAndSystem) {
  TTempDirectory dir;
  {
    TOutputFile file(dir / "a");
    file.Commit();
  }
  EXPECT_EQ(
      AttributesOf(dir / "a") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
      0u);
  EXPECT_EQ(ReadBytes(dir / "a"), "");  // a commit without writes leaves an empty file

  const std::string target = dir / "out.mlt";
  WriteBytes(target, std::string(5000, 'o'));
  ASSERT_TRUE(SetAttributes(target, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  {
    TOutputFile file(target);
    WriteText(file, "new");
    file.Commit();
  }
  EXPECT_EQ(ReadBytes(target), "new");
  EXPECT_EQ(AttributesOf(target) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(DirectoryNames(dir.Path()), (std::vector<std::string>{"a", "out.mlt"}));
}

#else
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
#endif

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

TEST(OutputFile, RefusesReadOnlyLockedAndDirectoryTargets) {
  TTempDirectory dir;
  const std::string readOnly = dir / "locked.bmp";
  WriteBytes(readOnly, "keep me");
  const std::string directory = dir / "folder.bmp";
  ASSERT_TRUE(MakeDirectory(directory));
#ifdef _WIN32
  ASSERT_TRUE(SetAttributes(readOnly, FILE_ATTRIBUTE_READONLY));
  const std::string held = dir / "held.mlt";
  WriteBytes(held, "in use");
  // Refused before anything is written, not when the temporary is moved: a
  // program may share the file for reading and writing, but the move needs
  // it shared for deletion too.
  for (const DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ), DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
    TLockedFile lock(held, share);
    EXPECT_EQ(CreateError(held), "Cannot create file " + held) << "shared " << share;
  }
  EXPECT_EQ(ReadBytes(held), "in use");
#else
  ::chmod(readOnly.c_str(), 0444);
#endif

  EXPECT_EQ(CreateError(readOnly), "Cannot create file " + readOnly);
  EXPECT_EQ(CreateError(directory), "Cannot create file " + directory);
#ifndef _WIN32
  {
    TAsOrdinaryUser user;  // also refused for a user the permission bits do stop
    EXPECT_EQ(CreateError(readOnly), "Cannot create file " + readOnly);
  }
#endif
  EXPECT_EQ(ReadBytes(readOnly), "keep me");
  EXPECT_TRUE(std::filesystem::is_directory(directory));
  std::vector<std::string> names{"folder.bmp", "locked.bmp"};
#ifdef _WIN32
  names.insert(names.begin() + 1, "held.mlt");
#endif
  EXPECT_EQ(DirectoryNames(dir.Path()), names);
}

#ifdef _WIN32
TEST(OutputFile, TargetLockedBeforeTheMoveKeepsItsBytesAndLeavesNoTemporary) {
  TTempDirectory dir;
  const std::string target = dir / "out.raw";
  WriteBytes(target, "earlier");
  {
    TOutputFile file(target);
    WriteText(file, std::string(100000, 'n'));
    TLockedFile lock(target);
    try {
      file.Commit();
      ADD_FAILURE() << "committed over a locked file";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + target);
    }
  }
  EXPECT_EQ(ReadBytes(target), "earlier");
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"out.raw"});
}
#endif

TEST(OutputFile, RefusesMissingOrUnwritableDirectory) {
  TTempDirectory dir;
  const std::string missing = dir / "no/such/dir/out.mlt";
  EXPECT_EQ(CreateError(missing), "Cannot create file " + missing);
  const std::string bare = dir.Path() + kPathSeparator;
  EXPECT_EQ(CreateError(bare), "Cannot create file " + bare);
#ifdef _WIN32
  // Places that are not there at all: a drive letter no drive has, a share on
  // a server that does not answer, a drive alone with no file name.
  const std::string drive = UnusedDrive();
  ASSERT_FALSE(drive.empty());
  for (const std::string& target :
       {drive + "\\out.mlt", drive + "out.mlt", std::string("\\\\nosuchserver\\share\\out.mlt"), drive}) {
    EXPECT_EQ(CreateError(target), "Cannot create file " + target);
  }
#else
  const std::string closed = dir / "closed";
  ASSERT_EQ(::mkdir(closed.c_str(), 0555), 0);
  const std::string target = closed + "/out.mlt";
  {
    TAsOrdinaryUser user;
    EXPECT_EQ(CreateError(target), "Cannot create file " + target);
  }
  EXPECT_TRUE(DirectoryNames(closed).empty());
#endif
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
#ifndef _WIN32  // there the whole path's limit of 260 comes first
  const std::string longest = dir / (std::string(251, 'p') + ".bmp");  // 255 bytes: allowed
  TOutputFile file(longest);
  WriteText(file, "fits");
  file.Commit();
  EXPECT_EQ(ReadBytes(longest), "fits");
#endif
}

// A full disk, as the writer sees it: files may not grow past 4096 bytes.
TEST(OutputFileOnAFullDisk, FailingWriteKeepsEarlierFileAndLeavesNoTemporary) {
  TTempDirectory dir;
  const std::string target = dir / "out.raw";
  WriteBytes(target, "earlier");
  // Fails in a buffer flush during Write (200 KiB), in the write of a
  // header's buffered bytes joined to a big block after it, and, for a short
  // file, in the final flush of Commit.
  for (const size_t header : {size_t(0), size_t(54)}) {
    for (const size_t size : {size_t(200000), size_t(5000)}) {
      const std::string message = RunWithFileSizeLimit(4096, [&] {
        TOutputFile file(target);
        WriteText(file, std::string(header, 'h'));
        WriteText(file, std::string(size, 'z'));
        file.Commit();
      });
      EXPECT_EQ(message, "Stream write error") << header << " + " << size;
      EXPECT_EQ(ReadBytes(target), "earlier");
      EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"out.raw"});
    }
  }
}

// The space of a mapped file is taken before a byte is stored: without it,
// an error, never a crash on the first store.
TEST(OutputFileOnAFullDisk, AFileTooBigToMapIsAWriteError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes: nothing is mapped";
#endif
  TTempDirectory dir;
  const std::string target = dir / "out.raw";
  WriteBytes(target, "earlier");
  const std::string message = RunWithFileSizeLimit(4096, [&] {
    TOutputFile file(target);
    uint8_t* bytes = file.Map(size_t(1) << 20);
    if (bytes != nullptr) std::memset(bytes, 'z', size_t(1) << 20);
    file.Commit();
  });
  EXPECT_EQ(message, "Stream write error");
  EXPECT_EQ(ReadBytes(target), "earlier");
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"out.raw"});
}

TEST(OutputFileOnAFullDisk, NoWriteOrCommitAfterAFailedWrite) {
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
