// An output is named after its picture: the source's drive, directory and
// name (split as platform/Path's SplitPath does, '\' and '/' on every system),
// the name followed by the output's suffix, then its extension in lower case.
// A ".." left as a name stays the name, so "...bmp" saves as ".._mlt.bmp"
// beside itself, never into the parent directory over the outputs of another
// picture. Paths are used whole, however long: nothing is cut at a fixed
// number of bytes, so a long path never turns into the name of another file.
#include "export/OutputPath.h"

#include "platform/Path.h"

namespace {

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
  return out;
}

}  // namespace

std::string OutputPath(const std::string& source, const std::string& suffix, const std::string& extension) {
  const TPathParts parts = SplitPath(source);
  return MergePath(parts.drive, parts.directory, std::string(parts.name) + suffix, LowerCase(extension));
}

std::string OutputName(const std::string& source, const std::string& suffix, const std::string& extension) {
  return std::string(FileNameOf(OutputPath(source, suffix, extension)));
}

std::string PictureName(const std::string& source) {
  const std::string_view last = FileNameOf(source);
  return std::string(last.substr(0, last.rfind('.')));
}
