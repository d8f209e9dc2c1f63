// SearchDirectory on POSIX: readdir for the names, fstatat relative to the open
// directory for type and size (so no path is ever built or limited in length).
// Links are followed, as the Windows search reports what a name leads to.
#include "platform/DirectorySearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

bool SearchDirectory(const std::string& directory, const std::function<void(const TDirectoryEntry&)>& visit) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  const int fd = ::dirfd(dir);
  TDirectoryEntry entry{};
  // An exception from visit must not leak the open directory.
  struct TCloser {
    DIR* dir;
    ~TCloser() { ::closedir(dir); }
  } closer{dir};
  while (const dirent* found = ::readdir(dir)) {
    const char* name = found->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(fd, name, &st, 0) != 0) continue;  // vanished, or a dangling link
    entry.name = name;
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.size = entry.isDirectory ? 0 : uint64_t(st.st_size);
    visit(entry);
  }
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// POSIX names are bytes: every one is given as it is.
std::vector<std::string> TakeUnrepresentableNames() { return {}; }
