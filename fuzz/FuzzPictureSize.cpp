// The size probe on arbitrary bytes: it reads untrusted headers, and must give
// a size within the limits or nothing, never a crash, a hang or an allocation.
// Seeds (fuzz/corpus/picturesize) are small pictures of every format the loader
// knows, from the other readers' corpora.
#include "picture/PictureRead.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryInput input(data, size);
  const std::optional<TPictureSize> found = PictureSize(input);
  if (found && (found->width <= 0 || found->height <= 0 || found->width > TBitmap::kMaxDimension ||
                found->height > TBitmap::kMaxDimension)) {
    std::abort();  // a size the loader's callers would trust
  }
  return 0;
}
