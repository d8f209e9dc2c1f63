// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. Shared by the tests and the
// benchmarks, so it reports failure by exception rather than through a test
// framework.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <sys/stat.h>
#endif

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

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
