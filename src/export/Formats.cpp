#include "export/Formats.h"

#include "export/Encoders.h"
#include "export/OutputPath.h"
#include "picture/BmpWrite.h"
#include "platform/OutputFile.h"
#include "platform/Path.h"

namespace {

void WriteMlt(const TBitmap& preview, const TConvertSettings& settings, const std::string&, TByteSink& sink) {
  EncodeMlt(preview, settings.brightBit, sink);
}

void WriteRaw(const TBitmap& preview, const TConvertSettings&, const std::string&, TByteSink& sink) {
  EncodeRaw(preview, sink);
}

void WriteBmp(const TBitmap& preview, const TConvertSettings&, const std::string&, TByteSink& sink) {
  EncodeBmp(preview, sink);
}

void WriteZxMlt(const TBitmap& preview, const TConvertSettings& settings, const std::string&,
                TByteSink& sink) {
  EncodeZxMlt(preview, settings.brightBit, sink);
}

void WriteTimexScr(const TBitmap& preview, const TConvertSettings& settings, const std::string&,
                   TByteSink& sink) {
  EncodeTimexScr(preview, settings.brightBit, sink);
}

void WriteTap(const TBitmap& preview, const TConvertSettings& settings, const std::string& source,
              TByteSink& sink) {
  EncodeTap(preview, settings.brightBit, PictureName(source), sink);
}

constexpr TFormat kFormats[] = {
    {TFormatId::Mlt, "mlt", "", "mlt", true,
     "bitmap bytes of every whole 8 x 1 cell, then their attribute bytes", WriteMlt},
    {TFormatId::Raw, "raw", "", "raw", true, "one gray byte per pixel", WriteRaw},
    {TFormatId::Bmp, "bmp", "_mlt", "bmp", true, "the conversion as a 24-bit BMP", WriteBmp},
    // The Spectrum-ready files of the top-left 256 x 192 pixels.
    {TFormatId::ZxMlt, "zx-mlt", "_zx", "mlt", false, "the standard multicolour screen, 12288 bytes",
     WriteZxMlt},
    {TFormatId::TimexScr, "timex-scr", "_timex", "scr", false, "the Timex hi-colour screen, 12288 bytes",
     WriteTimexScr},
    {TFormatId::Tap, "tap", "", "tap", false, "a tape that loads and shows the picture in hi-colour mode",
     WriteTap},
};

constexpr bool RowsInIdOrder() {
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    if (size_t(kFormats[i].id) != i) return false;
  }
  return true;
}
static_assert(RowsInIdOrder(), "FormatOf indexes the table by TFormatId");

}  // namespace

std::span<const TFormat> Formats() { return kFormats; }

const TFormat& FormatOf(TFormatId id) { return kFormats[size_t(id)]; }

const TFormat* FindFormat(std::string_view name) {
  for (const TFormat& format : kFormats) {
    if (name == format.name) return &format;
  }
  return nullptr;
}

std::vector<const TFormat*> DefaultFormats() {
  std::vector<const TFormat*> formats;
  for (const TFormat& format : kFormats) {
    if (format.byDefault) formats.push_back(&format);
  }
  return formats;
}

std::string FormatNames() {
  std::string names;
  for (const TFormat& format : kFormats) {
    if (!names.empty()) names += ", ";
    names += format.name;
  }
  return names;
}

std::string OutputFor(const std::string& source, const TFormat& format, const std::string& outputDir) {
  if (outputDir.empty()) return OutputPath(source, format.suffix, format.extension);
  return JoinPath(outputDir, OutputName(source, format.suffix, format.extension));
}

void WriteOutput(const TBitmap& preview, const TConvertSettings& settings, const TFormat& format,
                 const std::string& source, const std::string& outputDir) {
  TOutputFile file(OutputFor(source, format, outputDir));
  format.encode(preview, settings, source, file);
  file.Commit();
}
