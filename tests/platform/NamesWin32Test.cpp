// Names outside the ANSI code page where UTF-8 is not that code page (these
// test programs carry no manifest: the code page is the system's, 1252 under
// Wine). A folder holds "Ωmega.bmp" and "Omega.bmp", the first's best-fit
// substitute: the listings give the second once, as itself, and note the
// first, so nothing ever opens "Omega.bmp" for "Ωmega.bmp".
#include <gtest/gtest.h>

#include "browse/BmpSearch.h"
#include "platform/DirectorySearch.h"
#include "platform/Drives.h"
#include "support/TempDirectory.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

void MakeFile(const std::wstring& path, const char* text) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, text, DWORD(std::strlen(text)), &written, nullptr);
  CloseHandle(file);
}
}  // namespace

TEST(NamesOutsideTheCodePage, AreLeftOutAndNotedNeverListedUnderASubstitute) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "UTF-8 is the code page here: every name converts";
  TTempDirectory dir;
  const std::string root = dir.Path();
  const std::wstring wroot = Wide(root);
  MakeFile(wroot + L"\\\u03A9mega.bmp", "omega");
  MakeFile(wroot + L"\\Omega.bmp", "latin");
  MakeFile(wroot + L"\\\u03A9.txt", "other");
  ASSERT_TRUE(CreateDirectoryW((wroot + L"\\\u03A9folder").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((wroot + L"\\Ofolder").c_str(), nullptr));
  TakeUnrepresentableNames();  // none from before

  std::vector<std::string> listed;
  ASSERT_TRUE(SearchDirectory(root, [&](const TDirectoryEntry& entry) { listed.push_back(entry.name); }));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Ofolder", "Omega.bmp"}));
  // The picture search and the folder list the same way, each name noted once.
  EXPECT_EQ(FindBmpFiles(root), std::vector<std::string>{"Omega.bmp"});
  EXPECT_EQ(ReadSubdirectories(root), std::vector<std::string>{"Ofolder"});
  std::vector<std::string> noted = TakeUnrepresentableNames();
  std::sort(noted.begin(), noted.end());
  EXPECT_EQ(noted, (std::vector<std::string>{root + "\\?.txt", root + "\\?folder", root + "\\?mega.bmp"}));
  EXPECT_TRUE(TakeUnrepresentableNames().empty());
  // The temporary folder's removal speaks the A code page too.
  DeleteFileW((wroot + L"\\\u03A9mega.bmp").c_str());
  DeleteFileW((wroot + L"\\\u03A9.txt").c_str());
  RemoveDirectoryW((wroot + L"\\\u03A9folder").c_str());
}
