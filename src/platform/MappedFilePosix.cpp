// The mapped temporary on POSIX. On Linux the space is taken with fallocate,
// never emulated by writing zeros (glibc's posix_fallocate does that where
// the file system has no preallocation, and a copy-on-write file system may
// still need room later): without a real reservation the file is written
// instead. Other systems always write.
//
// Why a replacing file's writing is started by hand: as for every save here
// (no fsync), a power cut is not provided for, but it must not turn an old
// file into zeros. ext4 starts writing a file that replaces another at the
// rename (auto_da_alloc) only when its blocks were not allocated yet, which a
// preallocated one's are; its blocks read as zeros until written. So where a
// file is replaced, its writing is started before the rename, as ext4 does for
// written files: a power cut then leaves the old file or the new one, as
// before, rather than the target's name on zeros.
//
// Started on each whole file just before its rename, one file after another,
// the writing only began once everything was filled, one thread submitting
// every page. So the thread that fills a piece starts that piece's writing as
// soon as it is filled, beside the other pieces' filling, and the call before
// the rename finds only the pages no piece started (pages two pieces share);
// each file is renamed by the thread that finished it, while the others go
// on. (The rename over a file also frees the old file's blocks: on a file
// system without a journal mounted with discard the rename waits for the
// disk to discard them, some 0.04 s for 72 MB of a file written out. That
// wait is the system's, with or without this writing.) A new name loses
// nothing on a power cut: nothing is started for it.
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

void StartWritingMapped(const TTemporaryFile& file, uint64_t from, uint64_t to) noexcept {
#ifdef __linux__
  if (file.replaces && file.handle != -1 && from < to)
    (void)::sync_file_range(int(file.handle), off_t(from), off_t(to - from), SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
  (void)from;
  (void)to;
#endif
}

void StartWritingMapped(const TTemporaryFile& file, uint64_t size, const std::string& target) noexcept {
#ifdef __linux__
  // Also a target that appeared after the temporary was made.
  if (file.handle != -1 && size != 0 && (file.replaces || ::access(target.c_str(), F_OK) == 0))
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
