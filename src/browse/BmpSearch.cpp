#include "browse/BmpSearch.h"

#include "platform/DirectorySearch.h"

namespace {

// The Windows search's "*.bmp": "*" matches any run of bytes, the empty one
// included, so the name ends in ".bmp" in any case (".bmp" alone matches too).
// Only ASCII letters are folded; the rest of the name is never looked at.
// extension is written in lower case, with its dot.
bool MatchesPattern(const std::string& name, const char (&extension)[5]) {
  if (name.size() < 4) return false;
  const char* tail = name.data() + name.size() - 4;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
  for (int i = 0; i < 4; ++i) {
    if (lower(tail[i]) != extension[i]) return false;
  }
  return true;
}

std::vector<std::string> FindFiles(const std::string& directory, const char (&extension)[5]) {
  std::vector<std::string> names;
  SearchDirectory(directory, [&](const TDirectoryEntry& entry) {
    if (!entry.isDirectory && entry.size != 0 && MatchesPattern(entry.name, extension))
      names.push_back(entry.name);
  });
  return names;
}

}  // namespace

std::vector<std::string> FindBmpFiles(const std::string& directory) { return FindFiles(directory, ".bmp"); }

std::vector<std::string> FindPngFiles(const std::string& directory) { return FindFiles(directory, ".png"); }
