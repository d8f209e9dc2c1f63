#include "cli/Formats.h"

#include "export/Encoders.h"
#include "picture/BmpWrite.h"

namespace {

void WriteMlt(const TBitmap& preview, const TFormatSettings& settings, const std::string&, TByteSink& sink) {
  EncodeMlt(preview, settings.brightBit, sink);
}

void WriteRaw(const TBitmap& preview, const TFormatSettings&, const std::string&, TByteSink& sink) {
  EncodeRaw(preview, sink);
}

void WriteBmp(const TBitmap& preview, const TFormatSettings&, const std::string&, TByteSink& sink) {
  EncodeBmp(preview, sink);
}

void WriteZxMlt(const TBitmap& preview, const TFormatSettings& settings, const std::string&,
                TByteSink& sink) {
  EncodeZxMlt(preview, settings.brightBit, sink);
}

void WriteTimexScr(const TBitmap& preview, const TFormatSettings& settings, const std::string&,
                   TByteSink& sink) {
  EncodeTimexScr(preview, settings.brightBit, sink);
}

// The picture's name as its outputs have it: the last component of the path
// ('\\' or '/' on every system, after a drive), up to its last dot.
std::string PictureName(const std::string& source) {
  size_t start = source.find_last_of("\\/");
  start = start == std::string::npos ? (source.size() >= 2 && source[1] == ':' ? 2 : 0) : start + 1;
  const std::string last = source.substr(start);
  return last.substr(0, last.rfind('.'));
}

void WriteTap(const TBitmap& preview, const TFormatSettings& settings, const std::string& source,
              TByteSink& sink) {
  EncodeTap(preview, settings.brightBit, PictureName(source), sink);
}

constexpr TFormat kFormats[] = {
    {"mlt", "", "mlt", WriteMlt},
    {"raw", "", "raw", WriteRaw},
    {"bmp", "_mlt", "bmp", WriteBmp},
    // The Spectrum-ready files of the top-left 256 x 192 pixels.
    {"zx-mlt", "_zx", "mlt", WriteZxMlt},
    {"timex-scr", "_timex", "scr", WriteTimexScr},
    {"tap", "", "tap", WriteTap},
};

}  // namespace

std::span<const TFormat> Formats() { return kFormats; }

const TFormat* FindFormat(std::string_view name) {
  for (const TFormat& format : kFormats) {
    if (name == format.name) return &format;
  }
  return nullptr;
}

std::string FormatNames() {
  std::string names;
  for (const TFormat& format : kFormats) {
    if (!names.empty()) names += ", ";
    names += format.name;
  }
  return names;
}
