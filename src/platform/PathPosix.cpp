// The system's path rules on POSIX: '/' alone separates, "/" is the one root,
// names are bytes compared as they are.
#include "platform/Path.h"

bool IsPathSeparator(char c) { return c == '/'; }

TPathRoot SplitRoot(std::string_view path) {
  if (!path.empty() && path[0] == '/') return {"/", 1};
  return {};
}

std::string RootOf(std::string_view path) { return SplitRoot(path).text; }

std::string AbsolutePath(const std::string& path, const std::string& workingDirectory) {
  if (SplitRoot(path).length > 0) return path;
  if (SplitRoot(workingDirectory).length == 0) return "";
  return workingDirectory + kPathSeparator + path;
}

bool SamePathText(std::string_view a, std::string_view b) { return a == b; }

std::string FoldPathCase(std::string path) { return path; }
