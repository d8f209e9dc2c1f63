#include "platform/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(NameOrder, SortsAsFileManagersDo) {
  // Each name sorts strictly before the next: symbols before digits before
  // letters, numbers by value (also past 64 bits), case folded, and equal keys
  // ("01" and "1", "A" and "a") by their plain bytes; non-ASCII bytes last.
  const std::vector<std::string> expected = {"",
                                             "#1.bmp",
                                             "01.bmp",
                                             "1.bmp",
                                             "2.bmp",
                                             "10.bmp",
                                             "99999999999999999999999.bmp",
                                             "100000000000000000000000.bmp",
                                             "_x.bmp",
                                             "A.bmp",
                                             "a.bmp",
                                             "a1.bmp",
                                             "a2b.bmp",
                                             "A10.bmp",
                                             "b.bmp",
                                             "Castle.bmp",
                                             "castle2.bmp",
                                             "castle10.bmp",
                                             "pic 2.bmp",
                                             "pic2.bmp",
                                             "z.bmp",
                                             "\xC3\xA9t\xC3\xA9.bmp",
                                             "\xFF.bmp"};
  for (size_t i = 0; i + 1 < expected.size(); ++i) {
    EXPECT_TRUE(NameLess(expected[i], expected[i + 1])) << expected[i] << " < " << expected[i + 1];
    EXPECT_FALSE(NameLess(expected[i + 1], expected[i])) << expected[i + 1] << " !< " << expected[i];
  }
  std::vector<std::string> shuffled = expected;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::sort(shuffled.begin(), shuffled.end(), NameLess);
  EXPECT_EQ(shuffled, expected);
}

TEST(NameOrder, IsAStrictTotalOrder) {
  // Random names over an alphabet that stresses digits, leading zeros and case.
  std::mt19937 rng(12345);
  const std::string alphabet = "00019aAbB._ \xE9";
  std::vector<std::string> names;
  for (int n = 0; n < 120; ++n) {
    std::string name;
    for (int k = int(rng() % 6); k > 0; --k) name += alphabet[rng() % alphabet.size()];
    names.push_back(name);
  }
  for (const auto& a : names) {
    EXPECT_FALSE(NameLess(a, a)) << a;
    for (const auto& b : names) {
      if (a != b) {
        EXPECT_NE(NameLess(a, b), NameLess(b, a)) << a << " vs " << b;
      }
      if (!NameLess(a, b)) continue;
      for (const auto& c : names) {
        if (NameLess(b, c)) {
          EXPECT_TRUE(NameLess(a, c)) << a << " < " << b << " < " << c;
        }
      }
    }
  }
}

}  // namespace
