// Paths as byte strings: taking them apart and putting them together, one rule
// each. Nothing here touches a file. Two kinds of rule:
//
//  - The system's own (PathPosix.cpp, PathWin32.cpp): its separators ('/' on
//    POSIX; '\' and '/' on Windows), its roots, whether names ignore case.
//    The directory list and the joins of the command line use these.
//  - The output names' rule, one on every system (Path.cpp): '\' and '/' both
//    separate components, and a drive is the first two bytes when the second
//    is ':' (a colon anywhere else is an ordinary byte). A picture's outputs
//    are named from its path by this rule, so they are named alike everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The separator a join writes.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// ---- The system's rules

bool IsPathSeparator(char c);

struct TPathRoot {
  std::string text;   // as written by the system: "/"; "C:\" or "\\server\share\"
  size_t length = 0;  // the bytes of the path it spans
};

// The root of an absolute path; empty (length 0) when path is relative. On
// Windows a server without a share is no root.
TPathRoot SplitRoot(std::string_view path);

// The root's text alone.
std::string RootOf(std::string_view path);

// path made absolute on its text: a rooted path as it is, a relative one
// after workingDirectory and a separator. On Windows "C:name" starts at that
// drive's root (no per-drive directory of the system's is used) and "\name"
// at the working directory's root. Empty when the result has no root.
std::string AbsolutePath(const std::string& path, const std::string& workingDirectory);

// Whether the texts name the same path: byte for byte on POSIX; on Windows
// letters in either case and either separator.
bool SamePathText(std::string_view a, std::string_view b);

// The one spelling of path where the system ignores case (ASCII letters
// lowered on Windows); path itself on POSIX.
std::string FoldPathCase(std::string path);

// ---- On the system's separators, every system

// The components between separators, empty ones dropped ("a//b/" gives "a"
// and "b").
std::vector<std::string> PathComponents(std::string_view path);

// directory, a separator and name; no separator after one that ends
// directory, and an empty directory gives name alone.
std::string JoinPath(const std::string& directory, const std::string& name);

// ---- The output names' rule: '\' and '/' on every system

bool IsAnySeparator(char c);

// 2 when the second byte of path is ':', else 0.
size_t DriveLength(std::string_view path);

// The last component: after the last separator, else after the drive, else
// the whole path ("C:\a\b.bmp" and "C:b.bmp" give "b.bmp").
std::string_view FileNameOf(std::string_view path);

// A path in four parts, which together are the whole path:
//
//   drive      the first two bytes when the second is ':'
//   directory  everything between the drive and the name, normally ending in
//              the last separator
//   name       the last component up to its last dot
//   extension  the last component from its last dot on
//
// "." and ".." are directories as a whole last component; "." is one also as
// what is left of a component in front of its extension ("..\..bmp" has the
// directory "..\." and the name ""). A ".." left there stays the name
// ("...bmp" has the name ".."), so that a name never climbs out of its
// directory.
struct TPathParts {
  std::string_view drive;
  std::string_view directory;
  std::string_view name;
  std::string_view extension;
};
TPathParts SplitPath(std::string_view path);

// drive, directory, name and extension back into one path: a native separator
// after a directory that does not end in one, a dot before an extension that
// does not start with one. Bytes are kept as they are.
std::string MergePath(std::string_view drive, std::string_view directory, std::string_view name,
                      std::string_view extension);
