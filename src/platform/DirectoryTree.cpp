#include "platform/DirectoryTree.h"

#include "platform/DirectorySearch.h"
#include "platform/NameOrder.h"

#include <algorithm>
#include <string_view>

namespace {
#ifdef _WIN32
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
#else
bool IsSeparator(char c) { return c == '/'; }
#endif

// The root of path in its written form, and how many bytes of path it spans.
std::string SplitRoot(const std::string& path, size_t& length) {
  length = 0;
#ifdef _WIN32
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && IsSeparator(path[2])) {
    length = 3;
    return path.substr(0, 2) + "\\";
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share\: both names are part of the root.
    size_t serverEnd = 2;
    while (serverEnd < path.size() && !IsSeparator(path[serverEnd])) ++serverEnd;
    size_t shareEnd = serverEnd + 1;
    while (shareEnd < path.size() && !IsSeparator(path[shareEnd])) ++shareEnd;
    if (serverEnd == 2 || serverEnd >= path.size() || shareEnd == serverEnd + 1) return "";
    length = std::min(shareEnd + 1, path.size());
    return "\\\\" + path.substr(2, serverEnd - 2) + "\\" +
           path.substr(serverEnd + 1, shareEnd - serverEnd - 1) + "\\";
  }
  return "";
#else
  if (!path.empty() && path[0] == '/') {
    length = 1;
    return "/";
  }
  return "";
#endif
}

std::vector<std::string> Components(std::string_view text) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    if (i > start) parts.emplace_back(text.substr(start, i - start));
  }
  return parts;
}

bool SamePath(std::string_view a, std::string_view b) {
#ifdef _WIN32
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y) || (IsSeparator(x) && IsSeparator(y));
         });
#else
  return a == b;
#endif
}

// directory is root or lies below it.
bool IsWithin(const std::string& directory, const std::string& root) {
  if (root.empty() || directory.size() < root.size()) return false;
  if (!SamePath(std::string_view(directory).substr(0, root.size()), root)) return false;
  return directory.size() == root.size() || IsSeparator(root.back()) || IsSeparator(directory[root.size()]);
}
}  // namespace

std::string RootOf(const std::string& path) {
  size_t length = 0;
  return SplitRoot(path, length);
}

std::string NormalDirectory(const std::string& path, const std::string& workingDirectory) {
  size_t length = 0;
  std::string root = SplitRoot(path, length);
  std::string absolute = path;
  if (root.empty()) {
#ifdef _WIN32
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
      // "C:name": the chooser keeps no per-drive directory of the system's, so from the root.
      absolute = path.substr(0, 2) + "\\" + path.substr(2);
    } else if (!path.empty() && IsSeparator(path[0])) {
      absolute = RootOf(workingDirectory) + path.substr(1);
    } else
#endif
    {
      if (RootOf(workingDirectory).empty()) return "";
      absolute = workingDirectory + kPathSeparator + path;
    }
    root = SplitRoot(absolute, length);
    if (root.empty()) return "";
  }
  std::vector<std::string> kept;
  for (std::string& part : Components(std::string_view(absolute).substr(length))) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  // Appended in place: a join per part would copy the whole path each time.
  std::string result = root;  // ends in a separator
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += kPathSeparator;
    result += kept[i];
  }
  return result;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && IsSeparator(directory.back())) return directory + name;
  return directory + kPathSeparator + name;
}

std::vector<TDirectoryItem> DirectoryLevels(const std::string& directory) {
  size_t length = 0;
  const std::string root = SplitRoot(directory, length);
  if (root.empty()) return {};
  std::vector<TDirectoryItem> levels{{root, root, 0, true}};
  std::string path = root;
  int level = 0;
  for (std::string& part : Components(std::string_view(directory).substr(length))) {
    path = JoinPath(path, part);
    levels.push_back({std::move(part), path, ++level, true});
  }
  return levels;
}

std::vector<TDirectoryItem> DirectoryItems(const std::string& directory,
                                           std::vector<std::string> subdirectories) {
  std::vector<TDirectoryItem> items = DirectoryLevels(directory);
  if (items.empty()) return items;
  std::sort(subdirectories.begin(), subdirectories.end(),
            [](const std::string& a, const std::string& b) { return NameLess(a, b); });
  const int level = items.back().level + 1;
  for (std::string& name : subdirectories) {
    std::string path = JoinPath(directory, name);
    items.push_back({std::move(name), std::move(path), level, false});
  }
  return items;
}

std::vector<TDirectoryItem> ReadDirectoryItems(const std::string& directory) {
  return DirectoryItems(directory, ReadSubdirectories(directory));
}

int DriveIndexOf(const std::vector<TDrive>& drives, const std::string& directory) {
  int best = -1;
  for (size_t i = 0; i < drives.size(); ++i) {
    if (IsWithin(directory, drives[i].root) &&
        (best < 0 || drives[i].root.size() > drives[size_t(best)].root.size())) {
      best = int(i);
    }
  }
  return best;
}

void TDriveDirectories::Visited(const std::vector<TDrive>& drives, const std::string& directory) {
  const int index = DriveIndexOf(drives, directory);
  if (index >= 0) last_[drives[size_t(index)].root] = directory;
}

std::string TDriveDirectories::CurrentDirectoryOf(const TDrive& drive) const {
  const auto found = last_.find(drive.root);
  return found != last_.end() ? found->second : drive.root;
}
