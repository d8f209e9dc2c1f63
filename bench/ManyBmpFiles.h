// A temporary directory of many small BMP files (1 x 1 pictures, so that the
// listing can load its first entry as the window does), for the listing
// benchmarks; removed with the fixture.
#pragma once

#include "picture/BmpWrite.h"
#include "picture/TBitmap.h"
#include "platform/ByteSink.h"
#include "support/TempDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <string>

struct TManyBmpFiles {
  static constexpr int kFiles = 10000;

  TManyBmpFiles() : directory(temp.Path()) {
    TVectorSink picture;
    EncodeBmp(TBitmap(1, 1), picture);
    for (int i = 0; i < kFiles; ++i) {
      FILE* file = std::fopen((temp / ("picture" + std::to_string(i) + ".bmp")).c_str(), "wb");
      if (file == nullptr) std::abort();
      if (std::fwrite(picture.bytes.data(), 1, picture.bytes.size(), file) != picture.bytes.size())
        std::abort();
      std::fclose(file);
    }
  }

  TTempDirectory temp;
  const std::string directory;
};
