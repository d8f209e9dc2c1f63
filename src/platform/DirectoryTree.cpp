#include "platform/DirectoryTree.h"

#include "platform/NameOrder.h"
#include "platform/Path.h"

#include <algorithm>
#include <string_view>

namespace {
// directory is root or lies below it.
bool IsWithin(const std::string& directory, const std::string& root) {
  if (root.empty() || directory.size() < root.size()) return false;
  if (!SamePathText(std::string_view(directory).substr(0, root.size()), root)) return false;
  return directory.size() == root.size() || IsPathSeparator(root.back()) ||
         IsPathSeparator(directory[root.size()]);
}
}  // namespace

std::string NormalDirectory(const std::string& path, const std::string& workingDirectory) {
  const std::string absolute = AbsolutePath(path, workingDirectory);
  const TPathRoot root = SplitRoot(absolute);
  if (root.length == 0) return "";
  std::vector<std::string> kept;
  for (std::string& part : PathComponents(std::string_view(absolute).substr(root.length))) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  // Appended in place: a join per part would copy the whole path each time.
  std::string result = root.text;  // ends in a separator
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += kPathSeparator;
    result += kept[i];
  }
  return result;
}

std::vector<TDirectoryItem> DirectoryLevels(const std::string& directory) {
  const TPathRoot root = SplitRoot(directory);
  if (root.length == 0) return {};
  std::vector<TDirectoryItem> levels{{root.text, root.text, 0, true}};
  std::string path = root.text;
  int level = 0;
  for (std::string& part : PathComponents(std::string_view(directory).substr(root.length))) {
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
