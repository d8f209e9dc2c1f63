#include "browse/BmpSearch.h"

#include "platform/DirectorySearch.h"

namespace {

// The Windows search's "*.bmp": "*" matches any run of bytes, the empty one
// included, so the name ends in ".bmp" in any case (".bmp" alone matches too).
// Only ASCII letters are folded; the rest of the name is never looked at.
bool MatchesBmpPattern(const std::string& name) {
  if (name.size() < 4) return false;
  const char* tail = name.data() + name.size() - 4;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
  return tail[0] == '.' && lower(tail[1]) == 'b' && lower(tail[2]) == 'm' && lower(tail[3]) == 'p';
}

}  // namespace

std::vector<std::string> FindBmpFiles(const std::string& directory) {
  std::vector<std::string> names;
  SearchDirectory(directory, [&](const TDirectoryEntry& entry) {
    if (!entry.isDirectory && entry.size != 0 && MatchesBmpPattern(entry.name)) names.push_back(entry.name);
  });
  return names;
}
