#include "cli/Formats.h"

#include "export/Encoders.h"
#include "platform/BmpWrite.h"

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

constexpr TFormat kFormats[] = {
    {"mlt", "", "mlt", WriteMlt},
    {"raw", "", "raw", WriteRaw},
    {"bmp", "_mlt", "bmp", WriteBmp},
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
