// The mapped temporary on POSIX. On Linux the space is taken with fallocate,
// never emulated by writing zeros (glibc's posix_fallocate does that where
// the file system has no preallocation, and a copy-on-write file system may
// still need room later): without a real reservation the file is written
// instead. Other systems always write. As for every save here (no fsync),
// a power cut is not provided for; but ext4 starts writing a file that
// replaces another at the rename only when its blocks were not allocated
// yet, which a preallocated one's are, so where a file is replaced the
// writing is started here before the rename, as ext4 does for written files:
// a power cut then leaves the old file or the new one, as before, rather than
// the target's name on zeros.
#include "platform/MappedFile.h"

#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#endif

uint8_t* MapTemporary(TTemporaryFile& file, uint64_t size) {
#ifdef __linux__
  if (size == 0 || size > uint64_t(SIZE_MAX) || file.handle == -1) return nullptr;
  const int fd = int(file.handle);
  int result;
  do {
    result = ::fallocate(fd, 0, 0, off_t(size));
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    if (errno == EOPNOTSUPP || errno == ENOSYS) return nullptr;
    ThrowWriteError();  // no room (ENOSPC, EDQUOT, EFBIG) or the disk failed
  }
  void* data = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    if (::ftruncate(fd, 0) != 0) ThrowWriteError();
    return nullptr;
  }
  // Large pages of the file's cache: a big file is filled with a few hundred
  // faults instead of one for every 4 KiB, and several threads fill it faster
  // than one write() could.
  (void)::madvise(data, size_t(size), MADV_HUGEPAGE);
  return static_cast<uint8_t*>(data);
#else
  (void)file;
  (void)size;
  return nullptr;
#endif
}

void StartWritingMapped(const TTemporaryFile& file, uint64_t size, const std::string& target) noexcept {
#ifdef __linux__
  // A new name loses nothing on a power cut; the writing would only cost.
  if (file.handle != -1 && size != 0 && ::access(target.c_str(), F_OK) == 0)
    (void)::sync_file_range(int(file.handle), 0, off_t(size), SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
  (void)size;
  (void)target;
#endif
}

void UnmapTemporary(uint8_t* data, uint64_t size) noexcept {
#ifdef __linux__
  if (data != nullptr) (void)::munmap(data, size_t(size));
#else
  (void)data;
  (void)size;
#endif
}
