// Where encoders put their bytes. Encoders produce bytes; a sink decides where
// they go (a vector in tests, a safe output file in the program).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual void Write(const uint8_t* data, size_t size) = 0;
};

class TVectorSink : public TByteSink {
 public:
  void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
  std::vector<uint8_t> bytes;
};
