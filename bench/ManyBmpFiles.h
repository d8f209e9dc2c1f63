// A temporary directory of many small BMP-named files, for the listing
// benchmarks; removed with the fixture.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

struct TManyBmpFiles {
  static constexpr int kFiles = 10000;

  TManyBmpFiles() {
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
  ~TManyBmpFiles() { std::filesystem::remove_all(directory); }

  std::string directory;
};
