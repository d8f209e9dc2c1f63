// Dominant-level cells. Each pixel is reduced to its level index; a level that
// at least 3 of the cell's 8 pixels share is dominant (at most two can be). Two
// dominant levels are the cell's pair; one is paired with the cell's extreme
// level farther from it (the lower one on a tie); none leaves the cell's lowest
// and highest level. Each pixel then takes the nearer of the pair, the lower on
// a tie.
//
// Level values are index * 32 + 15, so every comparison and distance of these
// rules comes out the same on indexes, which is how it is worked here: counts
// in 4-bit fields of one word, the levels present as a bit set, and the pair
// read off with bit scans. The output of a pixel depends only on its level
// index and the pair, so a table gives, per pair, the eight outputs in one word.
#include "convert/Kernels.h"
#include "convert/PixelStore.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

namespace {

// kPairOutputs[low * 8 + high], byte k: the level value written for a pixel on
// level k when the pair is (low, high), low <= high.
constexpr std::array<uint64_t, 64> MakePairOutputs() {
  std::array<uint64_t, 64> table{};
  for (int low = 0; low < 8; ++low) {
    for (int high = low; high < 8; ++high) {
      uint64_t bytes = 0;
      for (int k = 0; k < 8; ++k) {
        const int chosen = high - k < k - low ? high : low;
        bytes |= uint64_t(chosen * 32 + 15) << (8 * k);
      }
      table[size_t(low * 8 + high)] = bytes;
    }
  }
  return table;
}
constexpr std::array<uint64_t, 64> kPairOutputs = MakePairOutputs();

}  // namespace

void ApplyDominant(const TBitmap& gray, TBitmap& preview) {
  assert(preview.Width() == gray.Width() && preview.Height() == gray.Height());
  const int width = gray.Width();
  const int height = gray.Height();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = gray.ScanLine(y);
    uint8_t* out = preview.ScanLine(y);
    for (int x = 0; x <= width - 8; x += 8) {  // signed bound, as in mean-split
      const uint8_t* cell = in + 3 * x;
      int level[8];
      uint32_t counts = 0;   // 4 bits per level index; a count is at most 8
      uint32_t present = 0;  // bit k: some pixel is on level k
      for (int i = 0; i < 8; ++i) {
        level[i] = cell[3 * i] >> 5;
        counts += 1u << (4 * level[i]);
        present |= 1u << level[i];
      }
      // A field of 3..8 plus 5 reaches its top bit, 0..2 plus 5 does not, and
      // nothing carries into the next field (8 + 5 < 16).
      const uint32_t dominant = (counts + 0x55555555u) & 0x88888888u;
      const int lowest = std::countr_zero(present);
      const int highest = std::bit_width(present) - 1;
      const int first = std::countr_zero(dominant | 0x80000000u) >> 2;
      const int last = (std::bit_width(dominant | 1u) - 1) >> 2;

      // One dominant level d: its partner is the extreme farther from it.
      const int partner = first - lowest >= highest - first ? lowest : highest;
      int low = std::min(first, partner);
      int high = std::max(first, partner);
      if (dominant == 0) {
        low = lowest;
        high = highest;
      } else if (first != last) {
        low = first;
        high = last;
      }

      const uint64_t outputs = kPairOutputs[size_t(low * 8 + high)];
      uint8_t value[8];
      for (int i = 0; i < 8; ++i) {
        value[i] = uint8_t(outputs >> (8 * level[i]));
      }
      StoreEightGray(out + 3 * x, value);
    }
  }
}
