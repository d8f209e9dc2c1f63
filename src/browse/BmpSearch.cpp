#include "browse/BmpSearch.h"

#include "platform/DirectorySearch.h"

#include <initializer_list>
#include <string_view>

namespace {

// The Windows search's "*.bmp": "*" matches any run of bytes, the empty one
// included, so the name ends in ".bmp" in any case (".bmp" alone matches too).
// Only ASCII letters are folded; the rest of the name is never looked at.
// extension is written in lower case, with its dot.
bool MatchesPattern(const std::string& name, std::string_view extension) {
  if (name.size() < extension.size()) return false;
  const char* tail = name.data() + name.size() - extension.size();
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
  for (size_t i = 0; i < extension.size(); ++i) {
    if (lower(tail[i]) != extension[i]) return false;
  }
  return true;
}

std::vector<std::string> FindFiles(const std::string& directory,
                                   std::initializer_list<std::string_view> extensions) {
  std::vector<std::string> names;
  SearchDirectory(directory, [&](const TDirectoryEntry& entry) {
    if (entry.isDirectory || entry.size == 0) return;
    for (std::string_view extension : extensions) {
      if (MatchesPattern(entry.name, extension)) {
        names.push_back(entry.name);
        return;
      }
    }
  });
  return names;
}

}  // namespace

std::vector<std::string> FindBmpFiles(const std::string& directory) { return FindFiles(directory, {".bmp"}); }

std::vector<std::string> FindPngFiles(const std::string& directory) { return FindFiles(directory, {".png"}); }

std::vector<std::string> FindJpegFiles(const std::string& directory) {
  return FindFiles(directory, {".jpg", ".jpeg"});
}

bool IsBmpName(const std::string& name) { return MatchesPattern(name, ".bmp"); }

bool IsPictureName(const std::string& name) {
  for (std::string_view extension : {".bmp", ".png", ".jpg", ".jpeg"}) {
    if (MatchesPattern(name, extension)) return true;
  }
  return false;
}
