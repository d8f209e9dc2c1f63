#include "platform/NameOrder.h"

#include <cstddef>
#include <cstdint>

// Names are read as a row of tokens: a run of digits is one token worth its
// numeric value, any other byte is a token of its own, ASCII letters folded to
// lower case. A number sorts where its digits would (between '/' and ':'), so
// the token order is a consistent one and NameLess a strict total order.
namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t Fold(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + ('a' - 'A')) : c; }

// <0, 0, >0 as the folded, numeric comparison of a and b, ignoring leading zeros.
int CompareKey(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const uint8_t ca = uint8_t(a[i]);
    const uint8_t cb = uint8_t(b[j]);
    if (IsDigit(ca) && IsDigit(cb)) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      const size_t startA = i;
      const size_t startB = j;
      while (i < a.size() && IsDigit(uint8_t(a[i]))) ++i;
      while (j < b.size() && IsDigit(uint8_t(b[j]))) ++j;
      const size_t lengthA = i - startA;
      const size_t lengthB = j - startB;
      if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
      for (size_t k = 0; k < lengthA; ++k) {
        if (a[startA + k] != b[startB + k]) return uint8_t(a[startA + k]) < uint8_t(b[startB + k]) ? -1 : 1;
      }
      continue;
    }
    const uint8_t fa = Fold(ca);
    const uint8_t fb = Fold(cb);
    if (fa != fb) return fa < fb ? -1 : 1;
    ++i;
    ++j;
  }
  const bool endA = i == a.size();
  const bool endB = j == b.size();
  if (endA && endB) return 0;
  return endA ? -1 : 1;
}

}  // namespace

bool NameLess(std::string_view a, std::string_view b) {
  const int key = CompareKey(a, b);
  if (key != 0) return key < 0;
  return a < b;  // std::string_view compares bytes as unsigned char
}
