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
