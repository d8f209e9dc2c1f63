// SearchDirectory on Windows: FindFirstFileA / FindNextFileA over "<dir>\*".
// The separator is appended unconditionally: a drive's root "C:\" gives
// "C:\\*", which the system accepts. Names are the long names, as bytes.
#include "platform/DirectorySearch.h"

#include <windows.h>

#include <cstring>

bool SearchDirectory(const std::string& directory, const std::function<void(const TDirectoryEntry&)>& visit) {
  const std::string pattern = directory + "\\*";
  WIN32_FIND_DATAA data;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  // An exception from visit must not leak the search handle.
  struct TCloser {
    HANDLE search;
    ~TCloser() { FindClose(search); }
  } closer{search};
  TDirectoryEntry entry{};
  do {
    if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
    entry.name = data.cFileName;
    entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.size = entry.isDirectory ? 0 : (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    visit(entry);
  } while (FindNextFileA(search, &data));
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
