// TInputFile on POSIX: one descriptor, pread and preadv.
#include "platform/InputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// Reads a file by offset through one descriptor, which the object owns from a successful Open
// until the next one or its destruction. Reads change no member, so they may overlap each other,
// but not a running Open or the destructor.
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
  // The old file is closed only once the new one has proved usable, so a failed Open changes
  // nothing.
  if (handle_ != -1) ::close(int(handle_));
  handle_ = fd;
  size_ = uint64_t(st.st_size);
  return true;
}

bool TInputFile::ReadAt(uint64_t position, uint8_t* target, size_t count) const noexcept {
  while (count > 0) {
    // pread may deliver less than asked, hence the loop.
    const ssize_t n = ::pread(int(handle_), target, count, off_t(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the end came first
    target += n;
    count -= size_t(n);
    position += uint64_t(n);
  }
  return true;
}

bool TInputFile::ReadRowsAt(uint64_t position, size_t rowBytes, uint8_t* first, ptrdiff_t step,
                            size_t count) const noexcept {
  constexpr size_t kRowsPerCall = IOV_MAX < 1024 ? IOV_MAX : 1024;
  iovec rows[kRowsPerCall];
  size_t row = 0;
  while (row < count) {
    const size_t batch = std::min(kRowsPerCall, count - row);
    for (size_t i = 0; i < batch; ++i) rows[i] = {first + ptrdiff_t(row + i) * step, rowBytes};
    const uint64_t at = position + uint64_t(row) * rowBytes;
    ssize_t n;
    do {
      n = ::preadv(int(handle_), rows, int(batch), off_t(at));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    // With rows of 100 bytes and n = 250, two rows are whole and 50 bytes of the third are done;
    // ReadAt fetches its other 50 and the loop resumes at the fourth.
    const size_t whole = size_t(n) / rowBytes;
    if (whole < batch) {  // cut short: the rest of that row by itself
      const size_t done = size_t(n) % rowBytes;
      uint8_t* target = first + ptrdiff_t(row + whole) * step;
      if (!ReadAt(at + uint64_t(n), target + done, rowBytes - done)) return false;
      row += whole + 1;
    } else {
      row += batch;
    }
  }
  return true;
}
