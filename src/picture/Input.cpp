#include "picture/Input.h"

#include "picture/Bytes.h"
#include "platform/DirectorySearch.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstring>
#include <new>

void ThrowNotValid() { throw Exception("Bitmap image is not valid"); }
void ThrowReadError() { throw Exception("Stream read error"); }

void TPictureInput::Read(uint8_t* target, size_t count) {
  if (count > Left()) ThrowReadError();
  if (!DoRead(target, count)) ThrowReadError();  // the file shrank under us
  position_ += count;
}

size_t TPictureInput::ReadSome(uint8_t* target, size_t count) noexcept {
  count = size_t(std::min<uint64_t>(count, Left()));
  if (count == 0 || !DoRead(target, count)) return 0;
  position_ += count;
  return count;
}

bool TPictureInput::ReadRowsAt(uint64_t position, size_t rowBytes, uint8_t* first, ptrdiff_t step,
                               size_t count) const noexcept {
  return ReadRowsOneByOne(*this, position, rowBytes, first, step, count);
}

void TPictureInput::ReadRows(size_t rowBytes, uint8_t* first, ptrdiff_t step, size_t count) {
  if (count == 0) return;
  if (rowBytes > Left() / count) ThrowReadError();
  if (!ReadRowsAt(position_, rowBytes, first, step, count)) ThrowReadError();  // the file shrank under us
  position_ += uint64_t(rowBytes) * count;
}

void TPictureInput::Seek(uint64_t position) {
  if (position > size_ || !DoSeek(position)) ThrowReadError();
  position_ = position;
}

const uint8_t* TMemoryInput::Take(size_t count, std::vector<uint8_t>&) {
  if (count > Left()) ThrowReadError();
  const uint8_t* p = data_ + position_;
  position_ += count;
  return p;
}

bool TMemoryInput::DoRead(uint8_t* target, size_t count) noexcept {
  if (count > 0) std::memcpy(target, data_ + position_, count);
  return true;
}

bool TMemoryInput::ReadAt(uint64_t position, uint8_t* target, size_t count) const noexcept {
  if (position > size_ || count > size_ - position) return false;
  if (count > 0) std::memcpy(target, data_ + position, count);
  return true;
}

TFileInput::TFileInput(const std::string& path) {
  // Only a regular file (links followed) is opened: a directory, a FIFO or a
  // device put in a listed file's place would fail or block forever.
  // The check goes through the system's own calls with the name's bytes (on
  // Windows the ANSI ones), as the open below does.
  if (!IsRegularFile(path)) throw Exception("Cannot open file " + path);
  if (!file_.Open(path)) throw Exception("Cannot open file " + path);
  size_ = file_.Size();
}

bool TFileInput::DoRead(uint8_t* target, size_t count) noexcept {
  constexpr size_t kBufferBytes = 64 * 1024;
  if (count == 0) return true;
  if (position_ >= bufferStart_ && position_ - bufferStart_ + count <= buffer_.size()) {
    std::memcpy(target, buffer_.data() + (position_ - bufferStart_), count);
    return true;
  }
  if (count >= kBufferBytes / 2) return ReadAt(position_, target, count);
  try {
    buffer_.resize(size_t(std::min<uint64_t>(kBufferBytes, size_ - position_)));
  } catch (const std::bad_alloc&) {
    buffer_.clear();
    return ReadAt(position_, target, count);
  }
  bufferStart_ = position_;
  if (!ReadAt(position_, buffer_.data(), buffer_.size())) {
    buffer_.clear();
    return false;
  }
  std::memcpy(target, buffer_.data(), count);
  return true;
}

const uint8_t* TFileInput::Take(size_t count, std::vector<uint8_t>& storage) {
  if (storage.size() < count) storage.resize(count);
  Read(storage.data(), count);
  return storage.data();
}
