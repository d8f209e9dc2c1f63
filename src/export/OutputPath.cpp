// The split of a source path into drive, directory, name and extension, and
// the merge back with a suffixed name and a new extension:
//
//   drive      the first two bytes when the second is ':' (anywhere else a
//              colon is an ordinary byte)
//   directory  everything between the drive and the name, normally ending in
//              the last separator ('\' or '/'; both on every system)
//   name       the last component up to its last dot
//   extension  the last component from its last dot on (dropped by the merge)
//
// "." and ".." are directories as a whole last component; "." is one also as
// what is left of a component in front of its extension ("..\..bmp" has the
// directory "..\." and the name ""). A ".." left there stays the name: the
// picture "...bmp" saves as ".._mlt.bmp" beside itself, never into the parent
// directory over the outputs of another picture. Paths are used whole, however
// long: nothing is cut at a fixed number of bytes, so a long path never turns
// into the name of another file.
#include "export/OutputPath.h"

#include "platform/DirectorySearch.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDotName(std::string_view s) { return s == "." || s == ".."; }

// The split above: path[0, driveEnd) is the drive, path[driveEnd, nameStart)
// the directory.
struct TSplit {
  size_t driveEnd = 0;
  size_t nameStart = 0;
  std::string_view name;
};

TSplit Split(std::string_view path) {
  TSplit split;
  split.driveEnd = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  const size_t lastSeparator = path.find_last_of("\\/");
  size_t lastStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  if (lastStart < split.driveEnd) lastStart = split.driveEnd;

  const std::string_view last = path.substr(lastStart);
  split.nameStart = lastStart;
  if (IsDotName(last)) {
    split.nameStart = path.size();
  } else {
    const size_t dot = last.rfind('.');
    split.name = dot == std::string_view::npos ? last : last.substr(0, dot);
    if (split.name == ".") {
      split.nameStart += split.name.size();
      split.name = {};
    }
  }
  return split;
}

void AppendName(std::string& out, std::string_view name, const std::string& suffix,
                const std::string& extension) {
  out.append(name);
  out.append(suffix);
  if (!extension.empty()) {
    if (extension.front() != '.') out += '.';
    for (const char c : extension) out += c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
  }
}

}  // namespace

std::string OutputPath(const std::string& source, const std::string& suffix, const std::string& extension) {
  const std::string_view path = source;
  const TSplit split = Split(path);
  const std::string_view directory = path.substr(split.driveEnd, split.nameStart - split.driveEnd);

  std::string out;
  out.reserve(path.size() + suffix.size() + extension.size() + 2);
  out.append(path.substr(0, split.driveEnd));
  out.append(directory);
  if (!directory.empty() && !IsSeparator(directory.back())) out += kPathSeparator;
  AppendName(out, split.name, suffix, extension);
  return out;
}

std::string OutputName(const std::string& source, const std::string& suffix, const std::string& extension) {
  std::string out;
  AppendName(out, Split(source).name, suffix, extension);
  return out;
}

std::string PictureName(const std::string& source) {
  size_t start = source.find_last_of("\\/");
  start = start == std::string::npos ? (source.size() >= 2 && source[1] == ':' ? 2 : 0) : start + 1;
  const std::string last = source.substr(start);
  return last.substr(0, last.rfind('.'));
}
