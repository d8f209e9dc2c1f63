// MLT and RAW of a 4096 x 4096 preview written through a TOutputFile, each
// beside a plain fwrite of the same number of bytes into the same directory.
// The preview is held at one byte a pixel, as the window holds it; the *24bit
// figures take its 24-bit form.
#include "Baseline.h"
#include "export/Encoders.h"
#include "picture/TBitmap.h"
#include "platform/OutputFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

struct TFixture {
  TFixture() : preview(4096, 4096, TPixelFormat::pf8bit) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    directory = pattern;
    // Two level values per cell, as the conversions leave them.
    std::mt19937 rng(1);
    for (int y = 0; y < preview.Height(); ++y) {
      uint8_t* p = preview.ScanLine(y);
      for (int c = 0; c < preview.Width() / 8; ++c) {
        const uint8_t low = uint8_t((rng() % 8) * 32 + 15);
        const uint8_t high = uint8_t((rng() % 8) * 32 + 15);
        const unsigned mask = rng();
        for (int k = 0; k < 8; ++k, ++p) *p = (mask >> k) & 1 ? high : low;
      }
    }
    wide = preview;
    wide.SetPixelFormat(TPixelFormat::pf24bit);
  }
  ~TFixture() { std::filesystem::remove_all(directory); }
  TBitmap preview;
  TBitmap wide;
  std::string directory;
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void PlainWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

template <class Encode>
void Run(benchmark::State& state, const char* extension, size_t fileSize, Encode encode, bool wide = false) {
  TFixture& f = Fixture();
  const TBitmap& preview = wide ? f.wide : f.preview;
  const std::string target = f.directory + "/out." + extension;
  const std::string plain = f.directory + "/plain." + extension;
  const std::vector<uint8_t> bytes(fileSize, 0x5A);
  RunAgainstBaseline(
      state,
      [&] {
        TOutputFile file(target);
        encode(preview, file);
        file.Commit();
      },
      [&] { PlainWrite(plain, bytes); });
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileSize));
}

void BM_SaveMlt4096(benchmark::State& state) {
  Run(state, "mlt", 2 * 4096 * 512,
      [](const TBitmap& preview, TByteSink& sink) { EncodeMlt(preview, true, sink); });
}
void BM_SaveRaw4096(benchmark::State& state) {
  Run(state, "raw", 4096 * 4096, [](const TBitmap& preview, TByteSink& sink) { EncodeRaw(preview, sink); });
}

void BM_SaveMlt4096_24bit(benchmark::State& state) {
  Run(
      state, "mlt", 2 * 4096 * 512,
      [](const TBitmap& preview, TByteSink& sink) { EncodeMlt(preview, true, sink); }, true);
}

BENCHMARK(BM_SaveMlt4096)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMlt4096_24bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRaw4096)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
