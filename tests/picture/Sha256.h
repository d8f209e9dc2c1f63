// SHA-256 (FIPS 180-4), enough for hashing decoded pixels in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TSha256 {
 public:
  TSha256();
  void Update(const uint8_t* data, size_t size);
  std::string HexDigest();  // finishes the hash

 private:
  void Block(const uint8_t* block);
  uint32_t state_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;
};

std::string Sha256Hex(const uint8_t* data, size_t size);
