// TOutputFile: buffering and the order of the steps; the system calls are in
// TemporaryFilePosix.cpp / TemporaryFileWin32.cpp.
#include "platform/OutputFile.h"

#include "platform/MappedFile.h"
#include "platform/TemporaryFile.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

struct TOutputFile::State {
  TTemporaryFile file;
  bool committed = false;
  bool failed = false;  // a write failed: bytes are missing, so never commit
  size_t used = 0;
  bool written = false;  // bytes went to the file or its buffer
  uint8_t* mapped = nullptr;
  uint64_t mappedSize = 0;
  std::unique_ptr<uint8_t[]> buffer{new uint8_t[kBufferSize]};

  void Unmap() noexcept {
    UnmapTemporary(mapped, mappedSize);
    mapped = nullptr;
  }
  void Put(const uint8_t* data, size_t size) {
    if (!WriteTemporary(file, data, size)) {
      failed = true;
      ThrowWriteError();
    }
  }
  // The buffer's bytes, then data's, in one write; the buffer is then empty.
  void PutAfterBuffer(const uint8_t* data, size_t size) {
    const size_t n = used;
    used = 0;
    if (!WriteTemporary(file, buffer.get(), n, data, size)) {
      failed = true;
      ThrowWriteError();
    }
  }
  void Flush() {
    if (used == 0) return;
    const size_t n = used;
    used = 0;
    Put(buffer.get(), n);
  }
};

TOutputFile::TOutputFile(const std::string& path) : path_(path), state_(std::make_unique<State>()) {
  state_->file = CreateTemporaryFor(path);
}

TOutputFile::~TOutputFile() {
  state_->Unmap();
  if (!state_->committed) RemoveTemporary(state_->file);
}

void TOutputFile::Write(const uint8_t* data, size_t size) {
  State& s = *state_;
  // Committed, bytes already lost, or filled in place.
  if (s.file.handle == -1 || s.failed || s.mapped != nullptr) ThrowWriteError();
  s.written = true;
  // All but the file's last bytes go out in whole buffers' worth, so every
  // write starts at a multiple of the buffer's size in the file: the
  // system's cache takes aligned writes in large pages, and an encoder's
  // blocks after a small header would keep every page after it small.
  if (s.used > 0) {
    const size_t take = std::min(size, kBufferSize - s.used);
    if (take == kBufferSize - s.used && size - take >= kBufferSize) {
      // Much more to come (a block of an encoder's after its header): the
      // buffer's bytes and data's up to the buffer's size go out together,
      // without copying data into the buffer.
      s.PutAfterBuffer(data, take);
    } else {
      std::memcpy(s.buffer.get() + s.used, data, take);
      s.used += take;
      if (s.used < kBufferSize) return;
      s.Flush();
    }
    data += take;
    size -= take;
  }
  const size_t direct = size / kBufferSize * kBufferSize;
  if (direct > 0) s.Put(data, direct);
  std::memcpy(s.buffer.get(), data + direct, size - direct);
  s.used = size - direct;
}

uint8_t* TOutputFile::Map(uint64_t size) {
  State& s = *state_;
  if (s.file.handle == -1 || s.failed || s.written || s.mapped != nullptr) return nullptr;
  try {
    s.mapped = MapTemporary(s.file, size);
  } catch (...) {
    s.failed = true;
    throw;
  }
  s.mappedSize = size;
  return s.mapped;
}

void TOutputFile::Filled(uint64_t from, uint64_t to) noexcept {
  const State& s = *state_;
  if (s.mapped != nullptr) StartWritingMapped(s.file, from, std::min(to, s.mappedSize));
}

void TOutputFile::Commit() {
  State& s = *state_;
  if (s.committed) return;
  if (s.file.handle == -1 || s.failed) ThrowWriteError();
  if (s.mapped != nullptr) StartWritingMapped(s.file, s.mappedSize, path_);
  s.Unmap();
  s.Flush();
  if (!CloseTemporary(s.file)) {
    s.failed = true;
    ThrowWriteError();
  }
  ReplaceWithTemporary(s.file, path_);
  s.committed = true;
}
