// Writing gray pixels eight at a time. The kernels produce one value per pixel
// and every pixel of a gray picture holds it in all three bytes; building the 24
// bytes of eight pixels in three words halves the store count of a byte loop.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Writes value[i] into the three bytes of pixel i (i = 0..7) starting at out.
// Touches exactly 24 bytes, never the byte after the eighth pixel.
inline void StoreEightGray(uint8_t* out, const uint8_t (&value)[8]) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto triple = [](uint8_t v) { return uint64_t(v) * 0x010101u; };
    const uint64_t w0 = triple(value[0]) | triple(value[1]) << 24 | (uint64_t(value[2]) * 0x0101u) << 48;
    const uint64_t w1 =
        uint64_t(value[2]) | triple(value[3]) << 8 | triple(value[4]) << 32 | uint64_t(value[5]) << 56;
    const uint64_t w2 = uint64_t(value[5]) * 0x0101u | triple(value[6]) << 16 | triple(value[7]) << 40;
    std::memcpy(out, &w0, 8);
    std::memcpy(out + 8, &w1, 8);
    std::memcpy(out + 16, &w2, 8);
  } else {
    for (int i = 0; i < 8; ++i) {
      out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = value[i];
    }
  }
}
