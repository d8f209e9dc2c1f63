// A file opened for reading by position: reads never move a shared file
// pointer, so several threads may read parts of one file at once (a big
// picture's rows, each straight into its place). InputFilePosix.cpp,
// InputFileWin32.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TInputFile {
 public:
  TInputFile() = default;
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  // False when path cannot be opened for reading.
  bool Open(const std::string& path);
  uint64_t Size() const { return size_; }
  // Exactly count bytes at position, or false (an error, or the file ends
  // first). Safe from any number of threads at once.
  bool ReadAt(uint64_t position, uint8_t* target, size_t count) const noexcept;
  // As ReadAt of count rows of rowBytes each, stored one after another from
  // position, row i into first + i * step (a picture stored bottom-up has a
  // negative step): on POSIX a system call for up to a thousand rows.
  bool ReadRowsAt(uint64_t position, size_t rowBytes, uint8_t* first, ptrdiff_t step,
                  size_t count) const noexcept;

 private:
  intptr_t handle_ = -1;  // a descriptor or a HANDLE
  uint64_t size_ = 0;
};

// ReadRowsAt as one ReadAt a row, for readers with nothing better.
template <class Reader>
bool ReadRowsOneByOne(const Reader& reader, uint64_t position, size_t rowBytes, uint8_t* first,
                      ptrdiff_t step, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) {
    if (!reader.ReadAt(position + uint64_t(i) * rowBytes, first + ptrdiff_t(i) * step, rowBytes))
      return false;
  }
  return true;
}
