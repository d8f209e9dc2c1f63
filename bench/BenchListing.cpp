// FindBmpFiles on a directory of 10,000 BMP files, beside a plain
// opendir/readdir of the same directory.
#include "Baseline.h"
#include "ManyBmpFiles.h"
#include "browse/BmpSearch.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_FindBmpFiles10000(benchmark::State& state) {
  // Static, so the directory is built once even though the library may call this function several
  // times while settling the iteration count.
  static TManyBmpFiles fixture;
  size_t found = 0;
  size_t read = 0;
  RunAgainstBaseline(
      state, [&] { found = FindBmpFiles(fixture.directory).size(); },
      [&] {
        // Reset on each pass; otherwise two iterations would add up to 20,000 and fail the check
        // below.
        read = 0;
        DIR* dir = ::opendir(fixture.directory.c_str());
        while (const dirent* entry = ::readdir(dir)) read += entry->d_name[0] != '.';
        ::closedir(dir);
      },
      TManyBmpFiles::kFiles);
  // Only the last iteration's counts are checked, outside the timed part; dot names, including .
  // and .., were not counted.
  if (found != size_t(TManyBmpFiles::kFiles) || read != size_t(TManyBmpFiles::kFiles))
    state.SkipWithError("wrong count");
}

BENCHMARK(BM_FindBmpFiles10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
