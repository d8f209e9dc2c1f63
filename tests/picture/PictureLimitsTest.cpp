// The core under limits: PNG chunks that carry no pixels, the size that a
// header claims past the reader's limit, the free-memory figure under an
// address-space limit.
#include "picture/Input.h"
#include "picture/PictureRead.h"
#include "picture/PngRead.h"
#include "platform/Memory.h"
#include "support/PngWrite.h"
#include "support/Sanitizers.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TBitmap Picture() {
  TBitmap picture(37, 23);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < 3 * picture.Width(); ++x) picture.ScanLine(y)[x] = uint8_t(x * 7 + y * 13);
  }
  return picture;
}

std::vector<uint8_t> Chunk(const char* type, const std::string& data) {
  const uint32_t length = uint32_t(data.size());
  std::string chunk(4, '\0');
  for (int i = 0; i < 4; ++i) chunk[size_t(i)] = char(length >> (24 - 8 * i));
  chunk += std::string(type, 4) + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()) + 4, uInt(chunk.size() - 4));
  for (int i = 0; i < 4; ++i) chunk += char(crc >> (24 - 8 * i));
  return std::vector<uint8_t>(chunk.begin(), chunk.end());
}

// png with chunks inserted after IHDR (which ends at 33) and before IEND (the last 12 bytes).
std::vector<uint8_t> WithChunks(const std::vector<uint8_t>& png,
                                const std::vector<std::vector<uint8_t>>& before,
                                const std::vector<std::vector<uint8_t>>& after) {
  std::string bytes(png.begin(), png.begin() + 33);
  for (const auto& c : before) bytes.append(c.begin(), c.end());
  bytes.append(png.begin() + 33, png.end() - 12);
  for (const auto& c : after) bytes.append(c.begin(), c.end());
  bytes.append(png.end() - 12, png.end());
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string ErrorOf(const std::vector<uint8_t>& png, TBitmap* loaded = nullptr) {
  try {
    TMemoryInput bytes(png.data(), png.size());
    TBitmap fromBytes = ReadPng(bytes);
    TTempDirectory dir;
    WriteBytes(dir / "p.png", std::string(png.begin(), png.end()));
    TBitmap fromFile = LoadPicture(dir / "p.png");
    if (!(fromFile == fromBytes)) return "file and bytes differ";
    if (loaded != nullptr) *loaded = std::move(fromFile);
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

// Chunks without pixels are skipped whatever their size or number; the
// palette and the transparency are kept, and a damaged critical chunk is
// still refused.
TEST(PictureLimits, PngChunksWithoutPixelsAreSkippedWhateverTheirSize) {
  const TBitmap picture = Picture();
  const std::vector<uint8_t> png = PngOf(picture);
  const std::string text = "Comment" + std::string(1, '\0') + std::string(512 * 1024, 'x');
  std::vector<std::vector<uint8_t>> forty(40, Chunk("tEXt", text));
  struct TCase {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const TCase cases[] = {
      {"40 text chunks of 512 KiB", WithChunks(png, forty, {})},
      {"one profile of 3 MiB",
       WithChunks(png, {Chunk("iCCP", "icc" + std::string(1, '\0') + std::string(3 << 20, 'p'))}, {})},
      {"text after the pixels",
       WithChunks(png, {}, {Chunk("zTXt", "k" + std::string(1, '\0') + std::string(2 << 20, 'z'))})},
      {"unknown ancillary chunks",
       WithChunks(png, {Chunk("vpAg", std::string(9, 'v')), Chunk("prVt", "")}, {})},
  };
  for (const TCase& c : cases) {
    TBitmap loaded;
    EXPECT_EQ(ErrorOf(c.bytes, &loaded), "no error") << c.name;
    EXPECT_TRUE(loaded == picture) << c.name;
  }
  // An unknown critical chunk, and an ancillary one that claims more than the file holds.
  EXPECT_EQ(ErrorOf(WithChunks(png, {Chunk("CRIt", "x")}, {})), "Bitmap image is not valid");
  std::vector<uint8_t> cut = WithChunks(png, {Chunk("tEXt", "a" + std::string(1, '\0') + "b")}, {});
  cut[33] = 0x7F;  // the text's length
  EXPECT_EQ(ErrorOf(cut), "Stream read error");
}

// Pictures past the reader's limit claim no size to make room for: the reader
// then names them too large, whatever the free memory.
TEST(PictureLimits, APictureSizePastTheLimitIsNotOneToMakeRoomFor) {
  TTempDirectory dir;
  const auto bmp = [&](const std::string& name, bool core, int width, int height) {
    std::string bytes = "BM" + std::string(12, '\0');
    const auto le = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) bytes += char((v >> (8 * i)) & 0xFF);
    };
    le(core ? 12 : 40, 4);
    le(uint32_t(width), core ? 2 : 4);
    le(uint32_t(height), core ? 2 : 4);
    bytes += std::string(40, '\0');
    WriteBytes(dir / name, bytes);
  };
  bmp("core.bmp", true, 65535, 65535);
  bmp("info.bmp", false, 65535, 65535);
  bmp("limit.bmp", false, 16384, 8192);
  bmp("over.bmp", false, 16385, 8192);
  std::vector<uint8_t> png = PngOf(Picture());
  for (int i = 0; i < 8; ++i) png[size_t(16 + i)] = (i % 4) < 2 ? 0 : 0xFF;  // 65535 x 65535
  WriteBytes(dir / "big.png", std::string(png.begin(), png.end()));
  EXPECT_FALSE(PictureSize(dir / "core.bmp"));
  EXPECT_FALSE(PictureSize(dir / "info.bmp"));
  EXPECT_FALSE(PictureSize(dir / "over.bmp"));
  EXPECT_FALSE(PictureSize(dir / "big.png"));
  ASSERT_TRUE(PictureSize(dir / "limit.bmp"));
  EXPECT_EQ(PictureSize(dir / "limit.bmp")->width, 16384);
}

// The size message names the limit the picture passes: a side's, or the
// pixels'; the same for every format (JPEG's sides: JpegReadTest).
TEST(PictureLimits, TheSizeMessageNamesTheLimitPassed) {
  TTempDirectory dir;
  const auto bmp = [&](int width, int height) {
    std::string bytes = "BM" + std::string(12, '\0');
    const auto le = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes += char((v >> (8 * i)) & 0xFF);
    };
    le(40);
    le(uint32_t(width));
    le(uint32_t(height));
    bytes += std::string("\x01\0\x18\0", 4);  // one plane, 24 bits
    bytes += std::string(36, '\0');
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  const auto png = [](int width, int height) {
    std::vector<uint8_t> bytes = PngOf(Picture());
    for (int i = 0; i < 4; ++i) {
      bytes[size_t(16 + i)] = uint8_t(uint32_t(width) >> (24 - 8 * i));
      bytes[size_t(20 + i)] = uint8_t(uint32_t(height) >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, bytes.data() + 12, 17);
    for (int i = 0; i < 4; ++i) bytes[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
    return bytes;
  };
  const std::string side = " pixels, more than the limit of 1048576 pixels a side";
  const std::string pixels = " pixels, more than the limit of 134217728 pixels";
  struct TCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  const TCase cases[] = {
      {"BMP 1048577 x 1", bmp(1048577, 1), "Picture too large: 1048577 x 1" + side},
      {"BMP 1 x 1048577", bmp(1, 1048577), "Picture too large: 1 x 1048577" + side},
      {"BMP 16385 x 8192", bmp(16385, 8192), "Picture too large: 16385 x 8192" + pixels},
      {"PNG 1048577 x 1", png(1048577, 1), "Picture too large: 1048577 x 1" + side},
      {"PNG 65535 x 65535", png(65535, 65535), "Picture too large: 65535 x 65535" + pixels},
  };
  for (const TCase& c : cases) {
    WriteBytes(dir / "p", std::string(c.bytes.begin(), c.bytes.end()));
    std::string error = "no error";
    try {
      LoadPicture(dir / "p");
    } catch (const Exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// Exits 0 when the free figure, under a limit 200 MiB above what the child
// maps, is no more than those 200 MiB (and not far less).
[[noreturn]] void MeasureUnderAddressSpaceLimit() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  rlimit limit{};
  limit.rlim_cur = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(200) << 20);
  limit.rlim_max = RLIM_INFINITY;
  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
  const uint64_t available = AvailableMemory();
  ::_exit(available <= (uint64_t(200) << 20) && available >= (uint64_t(150) << 20) ? 0 : 1);
}

TEST(PictureLimits, AvailableMemoryIsNoMoreThanTheAddressSpaceLimitLeaves) {
#ifdef VELMORA_ASAN
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than any limit leaves";
#endif
  EXPECT_EXIT(MeasureUnderAddressSpaceLimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
