// A file written so that a failure loses nothing: the bytes go to a temporary
// file in the target's directory, and Commit() renames it over the target only
// once every byte has been written and the file closed. Destroying an
// uncommitted TOutputFile removes the temporary and leaves the target as it was.
//
// Errors (Exception):
//   "Cannot create file <path>"  the temporary cannot be created, or the target
//                                is a directory or an existing read-only file
//   "Stream write error"         a write, the flush, the close or the rename fails
#pragma once

#include "platform/ByteSink.h"

#include <memory>
#include <string>

class TOutputFile : public TByteSink {
 public:
  explicit TOutputFile(const std::string& path);
  ~TOutputFile() override;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  void Write(const uint8_t* data, size_t size) override;  // buffered

  // Before any Write: the file made size bytes long and its bytes in memory,
  // for filling in place, from any threads at once, before Commit (Write is
  // refused from then on). Null where the system cannot map it: write it
  // then. Throws "Stream write error" when the disk has no room for size
  // bytes (the file is then never committed).
  uint8_t* Map(uint64_t size);

  // After Map: bytes [from, to) are filled and stay as they are; where the
  // file replaces another, the system may start writing them to the disk now
  // (MappedFilePosix.cpp says why). From any threads at once, before Commit.
  void Filled(uint64_t from, uint64_t to) noexcept;

  void Commit();

  const std::string& Path() const { return path_; }

 private:
  struct State;
  std::string path_;
  std::unique_ptr<State> state_;
};
