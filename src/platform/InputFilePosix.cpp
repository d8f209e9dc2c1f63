// TInputFile on POSIX: one descriptor, pread.
#include "platform/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

TInputFile::~TInputFile() {
  if (handle_ != -1) ::close(int(handle_));
}

bool TInputFile::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) {
    ::close(fd);
    return false;
  }
  if (handle_ != -1) ::close(int(handle_));
  handle_ = fd;
  size_ = uint64_t(st.st_size);
  return true;
}

bool TInputFile::ReadAt(uint64_t position, uint8_t* target, size_t count) const noexcept {
  while (count > 0) {
    const ssize_t n = ::pread(int(handle_), target, count, off_t(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the end came first
    target += n;
    count -= size_t(n);
    position += uint64_t(n);
  }
  return true;
}
