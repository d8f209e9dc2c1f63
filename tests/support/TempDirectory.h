// What tests and benchmarks that touch files share: a fresh directory under
// the system's temporary directory, removed with everything in it when the
// object goes; whole-file reads and writes and a directory's names; on POSIX a
// way to act as an ordinary user when the tests run as root (root may write
// anywhere, so an unwritable directory would not be unwritable to it) and a
// full disk; on Windows file attributes, a file another program holds locked
// and a drive letter nobody uses. No test framework here: failures are
// exceptions, which a test reports with their text.
#pragma once

#include "platform/Exception.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

class TTempDirectory {
 public:
#ifdef _WIN32
  // Named and created with the ANSI calls, as the program names its files;
  // joined with the system's separator.
  TTempDirectory() {
    const DWORD size = GetTempPathA(0, nullptr);
    std::string temp(size, '\0');
    temp.resize(GetTempPathA(size, temp.data()));
    if (temp.empty()) throw std::runtime_error("GetTempPathA failed");
    if (temp.back() == '\\') temp.pop_back();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
      const std::string candidate = temp + "\\velmora-" + std::to_string(GetCurrentProcessId()) + "-" +
                                    std::to_string(GetTickCount() + attempt);
      if (CreateDirectoryA(candidate.c_str(), nullptr)) {
        path_ = candidate;
        return;
      }
      if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot create a directory in " + temp);
  }
  ~TTempDirectory() { RemoveTree(path_); }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
#else
  TTempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
    path_ = pattern;
    ::chmod(path_.c_str(), 0755);  // reachable by the ordinary user of TAsOrdinaryUser
  }
  ~TTempDirectory() {
    std::error_code ignored;
    ::chmod(path_.c_str(), 0755);
    // Undo any chmod a test left so that everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
#endif
  TTempDirectory(const TTempDirectory&) = delete;
  TTempDirectory& operator=(const TTempDirectory&) = delete;

  const std::string& Path() const { return path_; }

 private:
#ifdef _WIN32
  // Read-only files and directories cannot be deleted until the attribute goes.
  static void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        const std::string child = path + "\\" + name;
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
          RemoveTree(child);
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveDirectoryA(child.c_str());
        } else {
          DeleteFileA(child.c_str());
        }
      } while (FindNextFileA(search, &data));
      FindClose(search);
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(path.c_str());
  }
#endif
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#ifdef _WIN32
inline bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) ==
             0;
}

inline bool MakeDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

// The names in a directory, sorted, without "." and "..".
inline std::vector<std::string> DirectoryNames(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  const HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &data));
    FindClose(search);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline bool SetAttributes(const std::string& path, DWORD attributes) {
  return SetFileAttributesA(path.c_str(), attributes) != 0;
}

inline DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// While alive, path is open as another program that holds a file has it:
// by default sharing nothing, which locks it.
class TLockedFile {
 public:
  explicit TLockedFile(const std::string& path, DWORD share = 0)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot lock " + path);
  }
  ~TLockedFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  TLockedFile(const TLockedFile&) = delete;
  TLockedFile& operator=(const TLockedFile&) = delete;

 private:
  HANDLE handle_;
};

// Windows has no way to limit one process's file sizes, so the tests that need
// a full disk run alone, in a process that Wine starts under such a limit
// (ctest sets it up and says so in VELMORA_FILE_SIZE_LIMIT). Runs work and
// returns what it reported: the text of the Exception it threw or "no error".
inline std::string RunWithFileSizeLimit(uint64_t limit, const std::function<void()>& work) {
  const char* inPlace = std::getenv("VELMORA_FILE_SIZE_LIMIT");
  if (inPlace == nullptr || std::to_string(limit) != inPlace) {
    return "this process has no file size limit of " + std::to_string(limit);
  }
  try {
    work();
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

// A drive letter no drive uses ("" when all 26 are taken).
inline std::string UnusedDrive() {
  const DWORD used = GetLogicalDrives();
  for (int i = 25; i >= 3; --i) {
    if (!(used & (DWORD(1) << i))) return std::string(1, char('A' + i)) + ":";
  }
  return "";
}
#else
inline bool IsFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

inline bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

// The names in a directory, sorted, without "." and "..".
inline std::vector<std::string> DirectoryNames(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// While alive, the effective user is "nobody" if the test runs as root.
class TAsOrdinaryUser {
 public:
  TAsOrdinaryUser() {
    if (::geteuid() != 0) return;
    if (::setegid(65534) != 0 || ::seteuid(65534) != 0) {
      Restore();
      throw std::runtime_error("cannot become an ordinary user");
    }
    changed_ = true;
    // Refusals seen by a user who cannot even reach the test's files would
    // pass for the wrong reason.
    const std::string temp = std::filesystem::temp_directory_path().string();
    if (::faccessat(AT_FDCWD, temp.c_str(), X_OK, AT_EACCESS) != 0) {
      Restore();
      throw std::runtime_error(temp + " is not reachable for an ordinary user");
    }
  }
  ~TAsOrdinaryUser() {
    if (changed_ && !Restore()) {
      // Every later test would run as the wrong user.
      std::fputs("TAsOrdinaryUser: cannot become root again\n", stderr);
      std::abort();
    }
  }
  TAsOrdinaryUser(const TAsOrdinaryUser&) = delete;
  TAsOrdinaryUser& operator=(const TAsOrdinaryUser&) = delete;

 private:
  bool Restore() {
    changed_ = false;
    return ::seteuid(0) == 0 && ::setegid(0) == 0;
  }
  bool changed_ = false;
};

// Runs work in a child process whose files may not grow past limit bytes (a
// full disk, as the writer sees it) and returns what it reported: the text of
// the Exception it threw, "no error", or "crashed".
inline std::string RunWithFileSizeLimit(rlim_t limit, const std::function<void()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing us
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    std::string message = "no error";
    try {
      work();
    } catch (const Exception& e) {
      message = e.what();
    }
    if (::write(fds[1], message.data(), message.size())) {
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string message;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "crashed";
  return message;
}
#endif

// The names in a directory that the safe output file's temporaries take.
inline std::vector<std::string> TemporaryNames(const std::string& directory) {
  std::vector<std::string> found;
  for (const std::string& name : DirectoryNames(directory)) {
    if (name.rfind(".velmora-", 0) == 0) found.push_back(name);
  }
  return found;
}

// Every entry of a directory (not below it) by name, with its bytes.
inline std::map<std::string, std::string> DirectoryContents(const std::string& directory) {
#ifdef _WIN32
  const char separator = '\\';
#else
  const char separator = '/';
#endif
  std::map<std::string, std::string> contents;
  for (const std::string& name : DirectoryNames(directory))
    contents[name] = ReadBytes(directory + separator + name);
  return contents;
}

// The files of contents that an interrupted run left neither whole (as in
// whole) nor as they were (as in before).
inline std::vector<std::string> NeitherWholeNorAsBefore(const std::map<std::string, std::string>& contents,
                                                        const std::map<std::string, std::string>& whole,
                                                        const std::map<std::string, std::string>& before) {
  std::vector<std::string> damaged;
  for (const auto& [name, bytes] : contents) {
    const auto done = whole.find(name);
    const auto earlier = before.find(name);
    if ((done == whole.end() || bytes != done->second) &&
        (earlier == before.end() || bytes != earlier->second)) {
      damaged.push_back(name);
    }
  }
  return damaged;
}
