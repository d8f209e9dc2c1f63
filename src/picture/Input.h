// Where a picture reader's bytes come from: a file, read as it goes, or bytes
// in memory. Every reader takes one; a read the input cannot satisfy is a
// file that ends early ("Stream read error").
#pragma once

#include "platform/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TWorkerPool;

class TPictureInput {
 public:
  virtual ~TPictureInput() = default;
  uint64_t Size() const { return size_; }
  uint64_t Position() const { return position_; }
  uint64_t Left() const { return size_ - position_; }
  // Exactly count bytes, or the read error.
  void Read(uint8_t* target, size_t count);
  // Up to count bytes; fewer only at the end. Never throws (for libraries'
  // callbacks, which report the end their own way).
  size_t ReadSome(uint8_t* target, size_t count) noexcept;
  void Seek(uint64_t position);
  // The next count bytes: in place for memory, read into storage for a file.
  virtual const uint8_t* Take(size_t count, std::vector<uint8_t>& storage) = 0;
  // The whole content when it is in memory, else null.
  virtual const uint8_t* Data() const { return nullptr; }
  // Exactly count bytes at position, leaving Position() as it is, from any
  // thread at once; false when they are not there.
  virtual bool ReadAt(uint64_t position, uint8_t* target, size_t count) const noexcept = 0;
  // count rows of rowBytes each, stored one after another from position, row
  // i into first + i * step; as ReadAt.
  virtual bool ReadRowsAt(uint64_t position, size_t rowBytes, uint8_t* first, ptrdiff_t step,
                          size_t count) const noexcept;
  // The same from Position(), moving it past them, or the read error.
  void ReadRows(size_t rowBytes, uint8_t* first, ptrdiff_t step, size_t count);

  // Threads a reader may share a big picture's rows out to, asked for only
  // once the picture's memory is had (they may be started then); empty or
  // giving null: the calling thread reads them all. The bytes are the same
  // either way.
  std::function<TWorkerPool*()> pool;

 protected:
  virtual bool DoRead(uint8_t* target, size_t count) noexcept = 0;
  virtual bool DoSeek(uint64_t position) noexcept = 0;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

class TMemoryInput : public TPictureInput {
 public:
  TMemoryInput(const uint8_t* data, size_t size) : data_(data) { size_ = size; }
  const uint8_t* Take(size_t count, std::vector<uint8_t>& storage) override;
  const uint8_t* Data() const override { return data_; }
  bool ReadAt(uint64_t position, uint8_t* target, size_t count) const noexcept override;

 protected:
  bool DoRead(uint8_t* target, size_t count) noexcept override;
  bool DoSeek(uint64_t) noexcept override { return true; }

 private:
  const uint8_t* data_;
};

class TFileInput : public TPictureInput {
 public:
  // Throws "Cannot open file PATH" for anything but a regular file that opens.
  explicit TFileInput(const std::string& path);
  const uint8_t* Take(size_t count, std::vector<uint8_t>& storage) override;
  bool ReadAt(uint64_t position, uint8_t* target, size_t count) const noexcept override {
    return file_.ReadAt(position, target, count);
  }
  bool ReadRowsAt(uint64_t position, size_t rowBytes, uint8_t* first, ptrdiff_t step,
                  size_t count) const noexcept override {
    return file_.ReadRowsAt(position, rowBytes, first, step, count);
  }

 protected:
  // Reads by position: no system call for a seek. Small reads (headers,
  // chunks) come from a buffer of the next bytes, large ones straight from
  // the file.
  bool DoRead(uint8_t* target, size_t count) noexcept override;
  bool DoSeek(uint64_t) noexcept override { return true; }

 private:
  TInputFile file_;
  std::vector<uint8_t> buffer_;
  uint64_t bufferStart_ = 0;  // the file's bytes from here are in buffer_
};
