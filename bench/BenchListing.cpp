// FindBmpFiles on a directory of 10,000 BMP files, beside a plain
// opendir/readdir of the same directory.
#include "Baseline.h"
#include "browse/BmpSearch.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TFixture {
  TFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    directory = pattern;
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = directory + "/picture" + std::to_string(i) + ".bmp";
      FILE* file = std::fopen(path.c_str(), "wb");
      if (file == nullptr) std::abort();
      std::fputs("BM", file);
      std::fclose(file);
    }
  }
  ~TFixture() { std::filesystem::remove_all(directory); }
  static constexpr int kFiles = 10000;
  std::string directory;
};

void BM_FindBmpFiles10000(benchmark::State& state) {
  static TFixture fixture;
  size_t found = 0;
  size_t read = 0;
  RunAgainstBaseline(
      state, [&] { found = FindBmpFiles(fixture.directory).size(); },
      [&] {
        read = 0;
        DIR* dir = ::opendir(fixture.directory.c_str());
        while (const dirent* entry = ::readdir(dir)) read += entry->d_name[0] != '.';
        ::closedir(dir);
      },
      TFixture::kFiles);
  if (found != size_t(TFixture::kFiles) || read != size_t(TFixture::kFiles))
    state.SkipWithError("wrong count");
}

BENCHMARK(BM_FindBmpFiles10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
