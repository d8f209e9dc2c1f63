// TInputFile on Windows (ANSI paths, as every path of the program is bytes):
// ReadFile with the position in an OVERLAPPED of a handle opened without
// FILE_FLAG_OVERLAPPED, which reads synchronously there.
#include "platform/InputFile.h"

#include <windows.h>

#include <algorithm>

namespace {
HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

TInputFile::~TInputFile() {
  if (handle_ != -1) CloseHandle(Handle(handle_));
}

bool TInputFile::Open(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    CloseHandle(file);
    return false;
  }
  if (handle_ != -1) CloseHandle(Handle(handle_));
  handle_ = reinterpret_cast<intptr_t>(file);
  size_ = uint64_t(size.QuadPart);
  return true;
}

bool TInputFile::ReadAt(uint64_t position, uint8_t* target, size_t count) const noexcept {
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = DWORD(position & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(position >> 32);
    const DWORD ask = DWORD(std::min<size_t>(count, size_t(1) << 30));
    DWORD got = 0;
    if (!::ReadFile(Handle(handle_), target, ask, &got, &at) || got == 0) return false;
    target += got;
    count -= got;
    position += got;
  }
  return true;
}

bool TInputFile::ReadRowsAt(uint64_t position, size_t rowBytes, uint8_t* first, ptrdiff_t step,
                            size_t count) const noexcept {
  return ReadRowsOneByOne(*this, position, rowBytes, first, step, count);
}
