// A directory path's normal form on arbitrary bytes, taken relative to a fixed
// working directory: absolute, no empty, "." or ".." component, no trailing
// separator except the root, unchanged when normalised again, and its levels
// lead down to it from the root.
#include "platform/DirectoryTree.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::string normal = NormalDirectory(path, "/work/dir");
  if (normal.empty() || normal[0] != '/') std::abort();
  if (normal.size() > 1 && normal.back() == '/') std::abort();
  if (normal.find("//") != std::string::npos) std::abort();
  if ((normal + "/").find("/./") != std::string::npos || (normal + "/").find("/../") != std::string::npos) {
    std::abort();
  }
  if (NormalDirectory(normal, "") != normal) std::abort();
  const auto levels = DirectoryLevels(normal);
  if (levels.empty() || levels.front().path != "/" || levels.back().path != normal) std::abort();
  for (size_t i = 0; i < levels.size(); ++i) {
    if (levels[i].level != int(i) || !levels[i].open) std::abort();
  }
  return 0;
}
