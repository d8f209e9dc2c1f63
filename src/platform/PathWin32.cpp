// The system's path rules on Windows: '\' and '/' both separate; roots are a
// drive's ("C:\") or a share's ("\\server\share\"); names ignore the case of
// ASCII letters (the ANSI calls' names are bytes of the code page).
#include "platform/Path.h"

#include <algorithm>

namespace {
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

TPathRoot SplitRoot(std::string_view path) {
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && IsPathSeparator(path[2])) {
    return {std::string(path.substr(0, 2)) + "\\", 3};
  }
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // \\server\share\: both names are part of the root.
    size_t serverEnd = 2;
    while (serverEnd < path.size() && !IsPathSeparator(path[serverEnd])) ++serverEnd;
    size_t shareEnd = serverEnd + 1;
    while (shareEnd < path.size() && !IsPathSeparator(path[shareEnd])) ++shareEnd;
    if (serverEnd == 2 || serverEnd >= path.size() || shareEnd == serverEnd + 1) return {};
    return {"\\\\" + std::string(path.substr(2, serverEnd - 2)) + "\\" +
                std::string(path.substr(serverEnd + 1, shareEnd - serverEnd - 1)) + "\\",
            std::min(shareEnd + 1, path.size())};
  }
  return {};
}

std::string RootOf(std::string_view path) { return SplitRoot(path).text; }

std::string AbsolutePath(const std::string& path, const std::string& workingDirectory) {
  if (SplitRoot(path).length > 0) return path;
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':')
    return path.substr(0, 2) + "\\" + path.substr(2);
  if (!path.empty() && IsPathSeparator(path[0])) {
    const std::string rooted = RootOf(workingDirectory) + path.substr(1);
    return SplitRoot(rooted).length > 0 ? rooted : "";
  }
  if (SplitRoot(workingDirectory).length == 0) return "";
  return workingDirectory + kPathSeparator + path;
}

bool SamePathText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y) || (IsPathSeparator(x) && IsPathSeparator(y));
         });
}

std::string FoldPathCase(std::string path) {
  for (char& c : path) c = Lower(c);
  return path;
}
