// TOutputFile on POSIX.
//
// The temporary is "<target's directory>/.velmora-<random>.tmp", created with
// O_CREAT | O_EXCL (a name that exists is never reused) and mode 0666, so the
// umask applies as for any newly created file. A target that exists keeps its
// permission bits, as an overwrite in place would. Commit() renames the
// temporary over the target; a symbolic link of the target's name is replaced
// by the new file, not followed. There is no fsync: a save is safe against
// failures of the program and of the file system's calls, not against a power
// cut.
#include "platform/OutputFile.h"

#include "platform/Exception.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 64 * 1024;

[[noreturn]] void ThrowCannotCreate(const std::string& path) {
  throw Exception("Cannot create file " + path);
}
[[noreturn]] void ThrowWriteError() { throw Exception("Stream write error"); }

uint64_t Mix(uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::string RandomName() {
  static uint64_t counter = 0;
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

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

struct TOutputFile::State {
  std::string tempPath;
  int fd = -1;
  bool committed = false;
  bool failed = false;  // a write failed: bytes are missing, so never commit
  size_t used = 0;
  std::unique_ptr<uint8_t[]> buffer{new uint8_t[kBufferSize]};

  void Flush() {
    if (used == 0) return;
    const size_t n = used;
    used = 0;
    Put(buffer.get(), n);
  }

  void Put(const uint8_t* data, size_t size) {
    if (!WriteAll(fd, data, size)) {
      failed = true;
      ThrowWriteError();
    }
  }
};

TOutputFile::TOutputFile(const std::string& path) : path_(path), state_(std::make_unique<State>()) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  if (directory.size() == path.size()) ThrowCannotCreate(path);  // no file name at all

  // Like a read-only file on Windows, a file without any write permission bit
  // is never replaced, even by a user (root) whom the system would let write.
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && (S_ISDIR(existing.st_mode) || (existing.st_mode & 0222) == 0 ||
                 ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)) {
    ThrowCannotCreate(path);
  }

  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = directory + RandomName();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      state_->fd = fd;
      state_->tempPath = std::move(temp);
      break;
    }
    if (errno != EEXIST && errno != EINTR) break;
  }
  if (state_->fd < 0) ThrowCannotCreate(path);
  if (exists && S_ISREG(existing.st_mode)) (void)::fchmod(state_->fd, existing.st_mode & 0777);
}

TOutputFile::~TOutputFile() {
  if (state_->fd >= 0) ::close(state_->fd);
  if (!state_->committed) ::unlink(state_->tempPath.c_str());
}

void TOutputFile::Write(const uint8_t* data, size_t size) {
  State& s = *state_;
  if (s.fd < 0 || s.failed) ThrowWriteError();  // committed, or bytes already lost
  if (size >= kBufferSize) {
    s.Flush();
    s.Put(data, size);
    return;
  }
  if (s.used + size > kBufferSize) s.Flush();
  std::memcpy(s.buffer.get() + s.used, data, size);
  s.used += size;
}

void TOutputFile::Commit() {
  State& s = *state_;
  if (s.committed) return;
  if (s.fd < 0 || s.failed) ThrowWriteError();
  s.Flush();
  const int fd = s.fd;
  s.fd = -1;
  if (::close(fd) != 0) ThrowWriteError();
  if (std::rename(s.tempPath.c_str(), path_.c_str()) != 0) ThrowWriteError();
  s.committed = true;
}
