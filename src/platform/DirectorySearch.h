// The system's directory search, one interface for every system
// (DirectorySearchPosix.cpp, DirectorySearchWin32.cpp).
#pragma once

#include "platform/Path.h"  // kPathSeparator, for the joins of a directory and its entries

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TDirectoryEntry {
  std::string name;  // the entry's name as bytes, no directory
  bool isDirectory;  // on POSIX after following a symbolic link; on Windows as the search reports it
  uint64_t size;     // bytes; 0 for directories
};

// Calls visit for every entry of directory except "." and "..". Returns false
// when the directory cannot be opened (nothing is visited then). Entries that
// vanish or cannot be examined while the search runs are skipped.
bool SearchDirectory(const std::string& directory, const std::function<void(const TDirectoryEntry&)>& visit);

// The names that searches since the last call left out because the system
// could not give them exactly (Windows whose ANSI code page lacks one of their
// characters: before Windows 10 1903, where the manifest's UTF-8 is not in
// force), each joined to its directory with '?' for what was lacking; empty
// elsewhere. Never opened under another name: a message names them.
std::vector<std::string> TakeUnrepresentableNames();

// Whether path names a regular file (links followed): false for a directory,
// a device, a pipe or FIFO, and for what does not exist. A reader checks first,
// so that nothing in a listed picture's place can block it.
bool IsRegularFile(const std::string& path);
