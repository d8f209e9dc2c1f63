// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. Shared by the tests and the
// benchmarks, so it reports failure by exception rather than through a test
// framework.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class TTempDirectory {
 public:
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
  TTempDirectory(const TTempDirectory&) = delete;
  TTempDirectory& operator=(const TTempDirectory&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
