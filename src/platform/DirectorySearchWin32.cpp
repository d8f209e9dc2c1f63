// SearchDirectory on Windows: FindFirstFileW / FindNextFileW over "<dir>\*",
// each name converted exactly to the A code page or left out and noted
// (NarrowNameWin32.h). The separator is appended unconditionally: a drive's
// root "C:\" gives "C:\\*", which the system accepts. Names are the long
// names, as bytes.
#include "platform/DirectorySearch.h"
#include "platform/NarrowNameWin32.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

namespace {
std::mutex notedMutex;
std::vector<std::string>& Noted() {
  static std::vector<std::string> noted;
  return noted;
}

std::string Convert(const wchar_t* wide, bool& exact) {
  const UINT page = GetACP();
  // UTF-8 takes no best-fit flag and no default character: it holds every name.
  const bool utf8 = page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* used = utf8 ? nullptr : &usedDefault;
  const int size = WideCharToMultiByte(page, flags, wide, -1, nullptr, 0, nullptr, used);
  exact = size > 0 && !usedDefault;
  if (size <= 0) return {};
  std::string bytes(size_t(size), '\0');
  WideCharToMultiByte(page, flags, wide, -1, bytes.data(), size, nullptr, used);
  bytes.resize(size_t(size) - 1);  // the terminator
  exact = exact && !usedDefault;
  return bytes;
}
}  // namespace

bool NarrowName(const wchar_t* wide, std::string& name, std::string& shown) {
  bool exact = false;
  std::string bytes = Convert(wide, exact);
  if (exact) {
    name = std::move(bytes);
    return true;
  }
  shown = std::move(bytes);
  return false;
}

void NoteUnrepresentableName(const std::string& directory, const std::string& shown) {
  std::lock_guard<std::mutex> lock(notedMutex);
  // A listing searches a folder once per kind of picture: each name once.
  std::string path = JoinPath(directory, shown);
  for (const std::string& noted : Noted()) {
    if (noted == path) return;
  }
  Noted().push_back(std::move(path));
}

std::vector<std::string> TakeUnrepresentableNames() {
  std::lock_guard<std::mutex> lock(notedMutex);
  std::vector<std::string> taken;
  taken.swap(Noted());
  return taken;
}

std::wstring WidenPath(const std::string& path) {
  const int size =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), wide.data(), size);
  return wide;
}

bool SearchDirectory(const std::string& directory, const std::function<void(const TDirectoryEntry&)>& visit) {
  const std::wstring pattern = WidenPath(directory + "\\*");
  if (pattern.empty()) return false;
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  // An exception from visit must not leak the search handle.
  struct TCloser {
    HANDLE search;
    ~TCloser() { FindClose(search); }
  } closer{search};
  TDirectoryEntry entry{};
  std::string shown;
  do {
    if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) continue;
    if (!NarrowName(data.cFileName, entry.name, shown)) {
      NoteUnrepresentableName(directory, shown);
      continue;
    }
    entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.size = entry.isDirectory ? 0 : (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    visit(entry);
  } while (FindNextFileW(search, &data));
  return true;
}

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
    return false;
  }
  // A pipe or a device named by its "\\.\" path shows ordinary attributes;
  // only the opened handle tells what it is.
  const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  return disk;
}
