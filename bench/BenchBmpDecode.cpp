// Decoding a 4096 x 4096 BMP file (24-bit, 8-bit palette, RLE8), each beside a
// plain read of the same file into memory in the same run (vs_baseline).
#include "Baseline.h"

#include "platform/BmpWrite.h"
#include "platform/TBitmap.h"

#include <algorithm>
#include <cstdint>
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

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// 40-byte header, 256-colour grey table, then the given pixel data.
std::vector<uint8_t> PaletteFile(uint32_t compression, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b(14 + 40 + 1024, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(b.size() + data.size()));
  Put32(b, 10, uint32_t(b.size()));
  Put32(b, 14, 40);
  Put32(b, 18, kSide);
  Put32(b, 22, kSide);
  b[26] = 1;
  b[28] = 8;
  Put32(b, 30, compression);
  Put32(b, 34, uint32_t(data.size()));
  for (int i = 0; i < 256; ++i) {
    b[54 + 4 * size_t(i)] = uint8_t(i);
    b[55 + 4 * size_t(i)] = uint8_t(255 - i);
    b[56 + 4 * size_t(i)] = uint8_t(i * 7);
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

struct TFiles {
  std::filesystem::path dir;
  std::string rgb24, pal8, rle8;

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
    pal8 = Write("pal8.bmp", PaletteFile(0, indexes));

    // Runs of 1 to 40 pixels, a quarter of them absolute runs.
    std::vector<uint8_t> stream;
    for (int y = 0; y < kSide; ++y) {
      int x = 0;
      while (x < kSide) {
        const int length = std::min(1 + int(random() % 40), kSide - x);
        if (length >= 3 && random() % 4 == 0) {
          stream.push_back(0);
          stream.push_back(uint8_t(length));
          for (int i = 0; i < length; ++i) stream.push_back(uint8_t(random()));
          if (length & 1) stream.push_back(0);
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
    rle8 = Write("rle8.bmp", PaletteFile(1, stream));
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

void BM_DecodeBmp24(benchmark::State& state) { Decode(state, Files().rgb24); }
void BM_DecodeBmp8Palette(benchmark::State& state) { Decode(state, Files().pal8); }
void BM_DecodeBmpRle8(benchmark::State& state) { Decode(state, Files().rle8); }

BENCHMARK(BM_DecodeBmp24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp8Palette)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmpRle8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshBitmapOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
