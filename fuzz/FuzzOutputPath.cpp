// OutputPath on arbitrary bytes. The input is "source\0suffix\0extension"
// (missing parts are empty). The output must start with the source's drive and
// directory bytes (everything up to its last separator), contain the suffix,
// and end with the extension in lower case.
#include "export/OutputPath.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string parts[3];
  int part = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && part < 2) {
      ++part;
    } else {
      parts[part] += char(data[i]);
    }
  }
  const std::string& source = parts[0];
  const std::string& suffix = parts[1];
  const std::string& extension = parts[2];
  const std::string out = OutputPath(source, suffix, extension);

  const size_t separator = source.find_last_of("\\/");
  size_t kept = separator == std::string::npos ? 0 : separator + 1;
  if (source.size() >= 2 && source[1] == ':' && kept < 2) kept = 2;
  if (out.compare(0, kept, source, 0, kept) != 0) std::abort();
  if (out.find(suffix) == std::string::npos) std::abort();

  std::string lower = extension;
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
  if (out.size() < lower.size() || out.compare(out.size() - lower.size(), lower.size(), lower) != 0)
    std::abort();
  return 0;
}
