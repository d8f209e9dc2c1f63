// Decoding a 4096 x 4096 BMP file (24-bit, 8-bit palette, RLE8), each beside a
// plain read of the same file into a fresh vector in the same run
// (vs_baseline). The *VsFloor figures (1-bit, RLE8, RLE4, 32-bit bit fields
// with the standard masks, 24-bit) stand beside the floor of a decoder: a read
// of the file into a buffer that already exists plus filling a fresh bitmap.
// A fresh vector is zeroed page by page as it is read into, which flatters the
// decoder beside it; the floor's buffer is not. The files are built by the
// reader's test fixture (tests/picture/BmpFixture).
#include "Baseline.h"

#include "picture/BmpFixture.h"
#include "picture/BmpWrite.h"
#include "picture/TBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 4096;

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  std::vector<uint8_t> bytes(size_t(in.tellg()));
  in.seekg(0, std::ios::beg);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

// An RLE stream of runs of 1 to 40 pixels, a quarter of them absolute runs;
// pixel values from value(), two per byte for RLE4.
template <class Random>
std::vector<uint8_t> RleStream(Random& random, bool rle4) {
  std::vector<uint8_t> stream;
  for (int y = 0; y < kSide; ++y) {
    int x = 0;
    while (x < kSide) {
      const int length = std::min(1 + int(random() % 40), kSide - x);
      if (length >= 3 && random() % 4 == 0) {
        stream.push_back(0);
        stream.push_back(uint8_t(length));
        const int bytes = rle4 ? (length + 1) / 2 : length;
        for (int i = 0; i < bytes; ++i) stream.push_back(uint8_t(random() & (rle4 ? 0xFF : 0xFF)));
        if (bytes & 1) stream.push_back(0);
      } else {
        stream.push_back(uint8_t(length));
        stream.push_back(uint8_t(random()));
      }
      x += length;
    }
    stream.push_back(0);
    stream.push_back(0);
  }
  stream.push_back(0);
  stream.push_back(1);
  return stream;
}

struct TFiles {
  std::filesystem::path dir;
  std::string rgb24, pal8, rle8, bw1, rle4, bitfields32;

  TFiles() {
    dir = std::filesystem::temp_directory_path() /
          ("velmora-bench-bmp-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    std::mt19937 random(1);

    TBitmap picture = TBitmap::ForOverwrite(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
      for (size_t i = 0; i < size_t(kSide) * 3; ++i) picture.ScanLine(y)[i] = uint8_t(random());
    }
    TVectorSink sink;
    EncodeBmp(picture, sink);
    rgb24 = Write("rgb24.bmp", sink.bytes);

    std::vector<uint8_t> indexes(size_t(kSide) * kSide);
    for (uint8_t& v : indexes) v = uint8_t(random());
    pal8 = Write("pal8.bmp", MakeBmpWithData(kSide, kSide, 8, kRgb, 256, indexes));
    rle8 = Write("rle8.bmp", MakeBmpWithData(kSide, kSide, 8, kRle8, 256, RleStream(random, false)));
    std::vector<uint8_t> bits(size_t(kSide) / 8 * kSide);
    for (uint8_t& v : bits) v = uint8_t(random());
    bw1 = Write("bw1.bmp", MakeBmpWithData(kSide, kSide, 1, kRgb, 2, bits));
    rle4 = Write("rle4.bmp", MakeBmpWithData(kSide, kSide, 4, kRle4, 16, RleStream(random, true)));
    TBmpVariant standard;
    standard.bits = 32;
    standard.compression = kBitfields;
    standard.masks = {0xFF0000, 0xFF00, 0xFF, 0};
    standard.width = kSide;
    standard.height = kSide;
    bitfields32 = Write("bitfields32.bmp", MakeBmp(standard).bytes);
  }
  ~TFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
};

const TFiles& Files() {
  static const TFiles files;
  return files;
}

void Decode(benchmark::State& state, const std::string& path) {
  RunAgainstBaseline(
      state,
      [&] {
        TBitmap bitmap;
        bitmap.LoadFromFile(path);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
      },
      [&] {
        std::vector<uint8_t> bytes = ReadWholeFile(path);
        benchmark::DoNotOptimize(bytes.data());
      },
      int64_t(kSide) * kSide);
}

// Not decoding: only a fresh 4096 x 4096 bitmap written once, beside the plain read
// of the 8-bit file. Every decoder pays this for its output; it shows how much of
// the 8-bit and RLE8 figures is the new bitmap's memory rather than the decoding.
void BM_FreshBitmapOnly(benchmark::State& state) {
  const std::string& path = Files().pal8;
  RunAgainstBaseline(
      state,
      [&] {
        TBitmap bitmap = TBitmap::ForOverwrite(kSide, kSide);
        for (int y = 0; y < kSide; ++y) std::memset(bitmap.ScanLine(y), 0x80, size_t(kSide) * 3);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
      },
      [&] {
        std::vector<uint8_t> bytes = ReadWholeFile(path);
        benchmark::DoNotOptimize(bytes.data());
      },
      int64_t(kSide) * kSide);
}

// The floor of a decoder: the file read into a buffer kept from the last
// iteration, and a fresh 4096 x 4096 bitmap filled once.
void DecodeVsFloor(benchmark::State& state, const std::string& path) {
  std::vector<uint8_t> buffer(std::filesystem::file_size(path));
  RunAgainstBaseline(
      state,
      [&] {
        TBitmap bitmap;
        bitmap.LoadFromFile(path);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
      },
      [&] {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr || std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
          std::abort();
        std::fclose(file);
        benchmark::DoNotOptimize(buffer.data());
        TBitmap bitmap = TBitmap::ForOverwrite(kSide, kSide);
        for (int y = 0; y < kSide; ++y) std::memset(bitmap.ScanLine(y), 0x80, size_t(kSide) * 3);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
      },
      int64_t(kSide) * kSide);
}

// The 24-bit decoder beside a read of the file into a buffer that already
// exists, the same bytes without the fresh memory.
void BM_DecodeBmp24VsReadIntoBuffer(benchmark::State& state) {
  const std::string& path = Files().rgb24;
  std::vector<uint8_t> buffer(std::filesystem::file_size(path));
  RunAgainstBaseline(
      state,
      [&] {
        TBitmap bitmap;
        bitmap.LoadFromFile(path);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
      },
      [&] {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr || std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
          std::abort();
        std::fclose(file);
        benchmark::DoNotOptimize(buffer.data());
      },
      int64_t(kSide) * kSide);
}

void BM_Decode1BitVsFloor(benchmark::State& state) { DecodeVsFloor(state, Files().bw1); }
void BM_DecodeRle8VsFloor(benchmark::State& state) { DecodeVsFloor(state, Files().rle8); }
void BM_DecodeRle4VsFloor(benchmark::State& state) { DecodeVsFloor(state, Files().rle4); }
void BM_DecodeBitfields32VsFloor(benchmark::State& state) { DecodeVsFloor(state, Files().bitfields32); }
void BM_Decode24VsFloor(benchmark::State& state) { DecodeVsFloor(state, Files().rgb24); }

void BM_DecodeBmp24(benchmark::State& state) { Decode(state, Files().rgb24); }
void BM_DecodeBmp8Palette(benchmark::State& state) { Decode(state, Files().pal8); }
void BM_DecodeBmpRle8(benchmark::State& state) { Decode(state, Files().rle8); }

BENCHMARK(BM_DecodeBmp24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp8Palette)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmpRle8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshBitmapOnly)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp24VsReadIntoBuffer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode1BitVsFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle8VsFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle4VsFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBitfields32VsFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode24VsFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
