#include "export/Formats.h"

#include "export/Encoders.h"
#include "export/OutputPath.h"
#include "picture/BmpWrite.h"
#include "platform/Exception.h"
#include "platform/OutputFile.h"
#include "platform/Path.h"

namespace {

bool Spectrum(const TConvertSettings& settings) { return settings.palette == TPaletteKind::Spectrum; }

TZxScreen ZxScreenOf(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings) {
  return screen != nullptr ? MakeZxScreen(*screen, settings.brightBit)
                           : MakeZxScreen(preview, settings.brightBit);
}

void WriteMlt(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
              const std::string&, TByteSink& sink) {
  if (screen != nullptr) {
    EncodeMlt(*screen, settings.brightBit, sink);
  } else {
    EncodeMlt(preview, settings.brightBit, sink);
  }
}

void WriteRaw(const TBitmap& preview, const TScreen*, const TConvertSettings& settings, const std::string&,
              TByteSink& sink) {
  if (Spectrum(settings)) throw Exception("A RAW file holds gray pictures only");
  EncodeRaw(preview, sink);
}

void WriteBmp(const TBitmap& preview, const TScreen*, const TConvertSettings&, const std::string&,
              TByteSink& sink) {
  EncodeBmp(preview, sink);
}

void WriteZxMlt(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
                const std::string&, TByteSink& sink) {
  EncodeZxMlt(ZxScreenOf(preview, screen, settings), sink);
}

void WriteTimexScr(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
                   const std::string&, TByteSink& sink) {
  EncodeTimexScr(ZxScreenOf(preview, screen, settings), sink);
}

bool EightByEight(const TScreen* screen) { return screen != nullptr && screen->cellHeight == 8; }

void WriteTap(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
              const std::string& source, TByteSink& sink) {
  EncodeTap(ZxScreenOf(preview, screen, settings),
            EightByEight(screen) ? TTapeKind::kStandard : TTapeKind::kHiColour, PictureName(source), sink);
}

void WriteScr(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
              const std::string&, TByteSink& sink) {
  if (!EightByEight(screen)) throw Exception("A standard screen needs cells of 8 x 8 pixels");
  EncodeScr(ZxScreenOf(preview, screen, settings), sink);
}

constexpr TFormat kFormats[] = {
    {TFormatId::Mlt, "mlt", "", "mlt", true,
     "bitmap bytes of every whole 8 x 1 cell, then their attribute bytes", WriteMlt},
    {TFormatId::Raw, "raw", "", "raw", true, "one gray byte per pixel (gray palette only)", WriteRaw},
    {TFormatId::Bmp, "bmp", "_mlt", "bmp", true, "the conversion as a 24-bit BMP", WriteBmp},
    // The Spectrum-ready files of the top-left 256 x 192 pixels.
    {TFormatId::ZxMlt, "zx-mlt", "_zx", "mlt", false, "the standard multicolour screen, 12288 bytes",
     WriteZxMlt},
    {TFormatId::TimexScr, "timex-scr", "_timex", "scr", false, "the Timex hi-colour screen, 12288 bytes",
     WriteTimexScr},
    {TFormatId::Tap, "tap", "", "tap", false,
     "a tape that loads and shows the screen (of 8 x 8 cells: the standard screen, on every Spectrum; "
     "else in hi-colour mode)",
     WriteTap},
    {TFormatId::Scr, "scr", "", "scr", false, "the standard screen, 6912 bytes (needs 8 x 8 cells)",
     WriteScr},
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
  format.encode(preview, nullptr, settings, source, file);
  file.Commit();
}

void WriteOutput(const TConvertResult& converted, const TConvertSettings& settings, const TFormat& format,
                 const std::string& source, const std::string& outputDir) {
  TOutputFile file(OutputFor(source, format, outputDir));
  format.encode(converted.preview, converted.hasScreen ? &converted.screen : nullptr, settings, source, file);
  file.Commit();
}
