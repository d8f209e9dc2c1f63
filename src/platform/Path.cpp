// The parts of Path.h that are one on every system.
#include "platform/Path.h"

#include <algorithm>

std::vector<std::string> PathComponents(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsPathSeparator(path[i])) ++i;
    const size_t start = i;
    while (i < path.size() && !IsPathSeparator(path[i])) ++i;
    // Trailing separators leave start at path.size(), so they add no empty part.
    if (i > start) parts.emplace_back(path.substr(start, i - start));
  }
  return parts;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || IsPathSeparator(directory.back())) return directory + name;
  return directory + kPathSeparator + name;
}

bool IsAnySeparator(char c) { return c == '\\' || c == '/'; }

size_t DriveLength(std::string_view path) { return path.size() >= 2 && path[1] == ':' ? 2 : 0; }

std::string_view FileNameOf(std::string_view path) {
  const size_t lastSeparator = path.find_last_of("\\/");
  const size_t start = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  // The larger start wins, so the name never reaches into the drive: "C:b.bmp" has no separator
  // and starts at 2, and "/:x" also starts at 2, not at 1.
  return path.substr(std::max(start, DriveLength(path)));
}

TPathParts SplitPath(std::string_view path) {
  const size_t driveEnd = DriveLength(path);
  const std::string_view last = FileNameOf(path);
  // The last component is a suffix of path, so the sizes give its offset. It is never below
  // driveEnd, so the directory's length cannot wrap.
  const size_t lastStart = path.size() - last.size();
  size_t nameStart = lastStart;
  std::string_view name;
  std::string_view extension;
  if (last == "." || last == "..") {
    nameStart = path.size();
  } else {
    const size_t dot = last.rfind('.');
    name = last.substr(0, dot);
    if (dot != std::string_view::npos) extension = last.substr(dot);
    // "..bmp" has its last dot at 1, which leaves "." and ".bmp"; moving nameStart by one gives
    // the "." to the directory.
    if (name == ".") {
      nameStart += name.size();
      name = {};
    }
  }
  // All four are views into path, valid only while the caller's bytes live.
  return {path.substr(0, driveEnd), path.substr(driveEnd, nameStart - driveEnd), name, extension};
}

std::string MergePath(std::string_view drive, std::string_view directory, std::string_view name,
                      std::string_view extension) {
  std::string out;
  out.reserve(drive.size() + directory.size() + name.size() + extension.size() + 2);
  out.append(drive);
  out.append(directory);
  // An empty directory gets no separator, so "C:" and "b" give "C:b", not a path from the root.
  if (!directory.empty() && !IsAnySeparator(directory.back())) out += kPathSeparator;
  out.append(name);
  if (!extension.empty()) {
    if (extension.front() != '.') out += '.';
    out.append(extension);
  }
  return out;
}
