// The resize rule: the overlap anchored at the top-left keeps its pixels, every
// added pixel is white, and a dimension that does not change leaves the content.
#include "picture/TBitmap.h"
#include "platform/Exception.h"
#include "platform/Memory.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>
#endif

namespace {

uint8_t Pattern(int x, int y, int c) { return uint8_t(x * 31 + y * 17 + c * 5); }

TBitmap Patterned(int width, int height) {
  TBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) bitmap.ScanLine(y)[3 * x + c] = Pattern(x, y, c);
    }
  }
  return bitmap;
}

void ExpectKeptAndWhite(const TBitmap& bitmap, int oldWidth, int oldHeight, const std::string& what) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      for (int c = 0; c < 3; ++c) {
        const uint8_t expected = x < oldWidth && y < oldHeight ? Pattern(x, y, c) : 255;
        ASSERT_EQ(bitmap.ScanLine(y)[3 * x + c], expected) << what << " at " << x << "," << y;
      }
    }
  }
}

TEST(TBitmap, ResizeKeepsTheOverlapAndAddsWhite) {
  struct TCase {
    const char* how;  // "width", "height" or "size"
    int width;
    int height;
  };
  const TCase cases[] = {{"width", 15, 7},  {"width", 4, 7},   {"width", 1, 7}, {"height", 10, 12},
                         {"height", 10, 2}, {"size", 13, 9},   {"size", 3, 20}, {"size", 2, 2},
                         {"width", 0, 7},   {"height", 10, 0}, {"size", 10, 7}};
  for (const TCase& c : cases) {
    TBitmap bitmap = Patterned(10, 7);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    const std::string what =
        std::string(c.how) + " to " + std::to_string(c.width) + " x " + std::to_string(c.height);
    if (std::string(c.how) == "width") {
      bitmap.SetWidth(c.width);
    } else if (std::string(c.how) == "height") {
      bitmap.SetHeight(c.height);
    } else {
      bitmap.SetSize(c.width, c.height);
    }
    ASSERT_EQ(bitmap.Width(), c.width) << what;
    ASSERT_EQ(bitmap.Height(), c.height) << what;
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit) << what;
    ExpectKeptAndWhite(bitmap, 10, 7, what);
  }
}

// The order the program uses after a load: height first, then width.
TEST(TBitmap, GrowsFromEmptyToWhite) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Empty());
  bitmap.SetHeight(3);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 3);
  bitmap.SetWidth(10);
  ExpectKeptAndWhite(bitmap, 0, 0, "10 x 3 from empty");
}

TEST(TBitmap, ShrinkThenGrowWhitensWhatWasCut) {
  TBitmap bitmap = Patterned(8, 8);
  bitmap.SetSize(4, 4);
  bitmap.SetSize(8, 8);
  ExpectKeptAndWhite(bitmap, 4, 4, "8 -> 4 -> 8");
}

// One gray byte a pixel: resizing keeps the bytes of the overlap and adds
// white (255), and the layout stays.
TEST(TBitmap, OneByteGrayResizesAsTheTwentyFourBitForm) {
  for (auto [width, height] : {std::pair{15, 9}, {3, 2}, {10, 0}, {0, 7}, {13, 7}}) {
    TBitmap bitmap(13, 7, TPixelFormat::pf8bit);
    ASSERT_EQ(bitmap.BytesPerPixel(), 1);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 13; ++x) bitmap.ScanLine(y)[x] = Pattern(x, y, 0);
    }
    bitmap.SetSize(width, height);
    ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(bitmap.Stride(), (size_t(width) + 3) / 4 * 4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(bitmap.ScanLine(y)[x], x < 13 && y < 7 ? Pattern(x, y, 0) : 255) << x << "," << y;
      }
    }
  }
}

// pf8bit means the 24-bit pixel of three equal bytes: SetPixelFormat converts
// both ways (to one byte keeps the first), copies keep the layout, and
// operator== compares the pixels' meaning across layouts.
TEST(TBitmap, OneByteGrayConvertsAndComparesByMeaning) {
  TBitmap wide = Patterned(9, 4);  // unequal bytes
  TBitmap gray = wide;
  gray.SetPixelFormat(TPixelFormat::pf8bit);
  ASSERT_EQ(gray.PixelFormat(), TPixelFormat::pf8bit);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) ASSERT_EQ(gray.ScanLine(y)[x], Pattern(x, y, 0));
  }
  EXPECT_FALSE(gray == wide);  // (b, g, r) is not the gray b

  TBitmap back = gray;
  EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf8bit);
  back.SetPixelFormat(TPixelFormat::pf24bit);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(back.ScanLine(y)[3 * x + c], Pattern(x, y, 0));
    }
  }
  EXPECT_TRUE(back == gray);
  EXPECT_TRUE(gray == back);
  back.ScanLine(3)[3 * 8 + 2] ^= 1;  // the last red byte
  EXPECT_FALSE(back == gray);
  EXPECT_FALSE(gray == back);
  EXPECT_TRUE(TBitmap(5, 3, TPixelFormat::pf8bit) == TBitmap(5, 3));  // both white
}

TEST(TBitmap, RefusesSizesBeyondTheLimitAndKeepsItsContent) {
  TBitmap bitmap = Patterned(5, 5);
  const TBitmap before = bitmap;
  EXPECT_THROW(bitmap.SetWidth(TBitmap::kMaxDimension + 1), Exception);
  EXPECT_THROW(bitmap.SetSize(20000, 20000), Exception);
  EXPECT_THROW(bitmap.SetHeight(-1), Exception);
  EXPECT_TRUE(bitmap == before);
  EXPECT_NO_THROW(TBitmap::CheckSize(8192, 8192));  // 64 megapixels must be possible
}

// The system's figure for free memory, replaced while alive.
class TAvailableMemory {
 public:
  explicit TAvailableMemory(uint64_t bytes) { SetAvailableMemoryForTesting(bytes); }
  ~TAvailableMemory() { SetAvailableMemoryForTesting(0); }
};

TEST(TBitmap, RefusesAPictureTheSystemCannotHoldAndKeepsItsContent) {
  TBitmap bitmap = Patterned(5, 5);
  const TBitmap before = bitmap;
  {
    const TAvailableMemory scarce((uint64_t(64) << 20) + (uint64_t(1) << 20));  // 1 MiB beyond the spare
    try {
      bitmap.SetSize(1024, 512);  // 1.5 MiB
      ADD_FAILURE() << "allocated";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Not enough memory for a picture of 1024 x 512 pixels");
    }
    EXPECT_TRUE(bitmap == before);
    EXPECT_THROW(TBitmap(1024, 512), Exception);
    EXPECT_NO_THROW(bitmap.SetSize(512, 512));  // 768 KiB: small pictures never ask
  }
  EXPECT_NO_THROW(bitmap.SetSize(1024, 512));  // the system's figure again
}
#ifdef _WIN32
TEST(TBitmap, ThisProgramHasTheLargeAddressSpace) {
  // Linked large-address-aware: 4 GiB on 64-bit Windows instead of 2 GiB.
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_GT(reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress), uintptr_t(0x80000000u));
}

TEST(TBitmap, PicturesAtTheSizeLimitAreMadeUntilTheAddressSpaceIsFullThenRefused) {
  // Images are made while a free block can hold one, and the one that finds
  // no room is refused with the message, never with bad_alloc (which would
  // end this test as an error). How many fit depends on the system: 64-bit
  // Windows gives a large-address-aware program about 2 GiB in one piece above
  // the first 2 GiB; 32-bit Wine keeps that part for itself and leaves about
  // 1 GiB, two of these. The images are not written, so no physical memory is
  // used.
  std::vector<TBitmap> pictures;
  std::string refusal;
  try {
    while (pictures.size() < 16) pictures.push_back(TBitmap::ForOverwrite(16384, 8192));  // 384 MiB each
  } catch (const Exception& e) {
    refusal = e.what();
  }
  EXPECT_GE(pictures.size(), 1u);
  EXPECT_EQ(refusal, "Not enough memory for a picture of 16384 x 8192 pixels");
}

// While alive, the address space is reserved except for a few separate holes
// of hole bytes each (and crumbs below 4 MiB for the heap's own needs): much
// free space in all, but no block larger than one hole.
class TCutUpAddressSpace {
 public:
  explicit TCutUpAddressSpace(size_t hole) {
    std::vector<void*> holes;
    for (void* block; (block = VirtualAlloc(nullptr, hole, MEM_RESERVE, PAGE_NOACCESS)) != nullptr;) {
      holes.push_back(block);
    }
    for (size_t size = hole / 2; size >= (size_t(4) << 20); size /= 2) {
      for (void* block; (block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) != nullptr;) {
        reserved_.push_back(block);
      }
    }
    // Every other hole in address order is given back, so no two free ones touch.
    std::sort(holes.begin(), holes.end());
    for (size_t i = 0; i < holes.size(); ++i) {
      if (i % 2 == 0) {
        VirtualFree(holes[i], 0, MEM_RELEASE);
        ++holeCount_;
      } else {
        reserved_.push_back(holes[i]);
      }
    }
  }
  ~TCutUpAddressSpace() {
    for (void* block : reserved_) VirtualFree(block, 0, MEM_RELEASE);
  }
  TCutUpAddressSpace(const TCutUpAddressSpace&) = delete;
  TCutUpAddressSpace& operator=(const TCutUpAddressSpace&) = delete;
  int Holes() const { return holeCount_; }

 private:
  std::vector<void*> reserved_;
  int holeCount_ = 0;
};

TEST(TBitmap, APictureNoFreeBlockCanHoldIsRefusedEvenWhenTheFreeSpaceAddsUp) {
  const size_t hole = size_t(320) << 20;
  TCutUpAddressSpace cut(hole);
  ASSERT_GE(cut.Holes(), 2) << "too little address space to cut up";
  EXPECT_LT(AvailableMemory(), uint64_t(hole) + (uint64_t(4) << 20));
  try {
    TBitmap bitmap(16384, 8192);  // 384 MiB: the size limit
    ADD_FAILURE() << "allocated";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Not enough memory for a picture of 16384 x 8192 pixels");
  }
  // A picture that fits in one hole is made.
  EXPECT_NO_THROW(TBitmap(8192, 4096));
}
#endif
}  // namespace
