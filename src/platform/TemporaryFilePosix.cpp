// The temporary beside the target, on POSIX.
//
// The temporary is "<target's directory>/.velmora-<random>.tmp", created with
// O_CREAT | O_EXCL (a name that exists is never reused) and mode 0666, so the
// umask applies as for any newly created file. A target that exists keeps its
// permission bits, as an overwrite in place would. The move is a rename; a
// symbolic link of the target's name is replaced by the new file, not
// followed. There is no fsync: a save is safe against failures of the program
// and of the file system's calls, not against a power cut.
#include "platform/TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

namespace {

uint64_t Mix(uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::string RandomName() {
  static std::atomic<uint64_t> counter{0};  // files are saved from several threads at once
  const uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        (uint64_t(getpid()) << 32) ^ ++counter;
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  uint64_t bits = Mix(seed);
  std::string name = ".velmora-";
  for (int i = 0; i < 12; ++i) {
    name += digits[bits % 36];
    bits /= 36;
  }
  return name + ".tmp";
}

}  // namespace

TTemporaryFile CreateTemporaryFor(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  if (directory.size() == target.size()) ThrowCannotCreate(target);  // no file name at all

  // Like a read-only file on Windows, a file without any write permission bit
  // is never replaced, even by a user (root) whom the system would let write.
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  // A name longer than the file system allows could only fail at the rename,
  // after every byte was written: refuse it now.
  if (!exists && errno == ENAMETOOLONG) ThrowCannotCreate(target);
  if (exists && (S_ISDIR(existing.st_mode) || (existing.st_mode & 0222) == 0 ||
                 ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) {
    ThrowCannotCreate(target);
  }

  TTemporaryFile file;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = directory + RandomName();
    // Listed before it exists: an interrupt between the two removes it.
    TInterruptSection section;
    TListedTemporary* listed = ListTemporary(temp.c_str());
    // Read and write: a big file is filled through a mapping (MappedFilePosix.cpp).
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.handle = fd;
      file.path = std::move(temp);
      file.listed = listed;
      SetTemporaryHandle(listed, fd);
      break;
    }
    const int error = errno;
    ForgetTemporary(listed);
    if (error != EEXIST && error != EINTR) break;
  }
  if (file.handle == -1) ThrowCannotCreate(target);
  if (exists && S_ISREG(existing.st_mode)) {
    (void)::fchmod(int(file.handle), existing.st_mode & 0777);
    file.replaces = true;
  }
  return file;
}

bool WriteTemporary(TTemporaryFile& file, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(int(file.handle), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool WriteTemporary(TTemporaryFile& file, const uint8_t* first, size_t firstSize, const uint8_t* second,
                    size_t secondSize) {
  iovec parts[2] = {{const_cast<uint8_t*>(first), firstSize}, {const_cast<uint8_t*>(second), secondSize}};
  int at = 0;
  while (at < 2) {
    const ssize_t n = ::writev(int(file.handle), parts + at, 2 - at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // What was written: whole parts, then the start of the next.
    size_t done = size_t(n);
    while (at < 2 && done >= parts[at].iov_len) {
      done -= parts[at].iov_len;
      ++at;
    }
    if (at < 2) {
      parts[at].iov_base = static_cast<uint8_t*>(parts[at].iov_base) + done;
      parts[at].iov_len -= done;
    }
  }
  return true;
}

bool CloseTemporary(TTemporaryFile& file) {
  TInterruptSection section;
  const int fd = int(file.handle);
  file.handle = -1;
  SetTemporaryHandle(file.listed, -1);
  return ::close(fd) == 0;
}

void ReplaceWithTemporary(TTemporaryFile& file, const std::string& target) {
  TInterruptSection section;
  if (std::rename(file.path.c_str(), target.c_str()) != 0) {
    if (errno == ENAMETOOLONG) ThrowCannotCreate(target);
    ThrowWriteError();
  }
  ForgetTemporary(std::exchange(file.listed, nullptr));
}

void RemoveTemporary(TTemporaryFile& file) noexcept {
  TInterruptSection section;
  if (file.handle != -1) (void)CloseTemporary(file);
  if (!file.path.empty()) ::unlink(file.path.c_str());
  ForgetTemporary(std::exchange(file.listed, nullptr));
}

void RemoveAbandoned(const char* path, intptr_t) noexcept { ::unlink(path); }
