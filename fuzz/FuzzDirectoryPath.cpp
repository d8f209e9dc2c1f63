// A directory path's normal form on arbitrary bytes, taken relative to a fixed
// working directory: absolute, no empty, "." or ".." component, no trailing
// separator except the root, unchanged when normalised again, and its levels
// lead down to it from the root. On Windows the root is a drive or a share
// (a server without a share gives no path at all) and "/" is written "\".
#include "platform/DirectoryTree.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
#ifdef _WIN32
constexpr char kSeparator = '\\';
const char* const kWorking = "C:\\pictures\\dir";
#else
constexpr char kSeparator = '/';
const char* const kWorking = "/home/artist/pictures";
#endif
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::string normal = NormalDirectory(path, kWorking);
#ifdef _WIN32
  if (normal.empty()) return 0;
  if (normal.find('/') != std::string::npos) std::abort();
#endif
  const std::string root = RootOf(normal);
  if (root.empty() || normal.compare(0, root.size(), root) != 0) std::abort();
  const std::string below = normal.substr(root.size());
  if (!below.empty() && (below.front() == kSeparator || below.back() == kSeparator)) std::abort();
  const std::string sep(1, kSeparator);
  if (below.find(sep + sep) != std::string::npos) std::abort();
  const std::string parts = sep + below + sep;
  if (parts.find(sep + "." + sep) != std::string::npos || parts.find(sep + ".." + sep) != std::string::npos) {
    std::abort();
  }
  if (NormalDirectory(normal, "") != normal) std::abort();
  const auto levels = DirectoryLevels(normal);
  if (levels.empty() || levels.front().path != root || levels.back().path != normal) std::abort();
  for (size_t i = 0; i < levels.size(); ++i) {
    if (levels[i].level != int(i) || !levels[i].open) std::abort();
  }
  return 0;
}
