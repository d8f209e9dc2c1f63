// The writers behind the save buttons: a thin shell over the export table's
// WriteOutput, which names the file after the picture and writes it through
// the safe output file, as the command line does. A failure (the file cannot
// be created, a write fails) leaves the earlier file as it was and reaches the
// error box as an Exception; nothing the program shows or holds changes by a
// save.
#include "app/Save.h"

#include "app/Pipeline.h"
#include "app/main.h"
#include "export/Formats.h"
#include "picture/TBitmap.h"
#include "pipeline/RoutinePicture.h"
#include "platform/Path.h"

#include <string_view>

namespace {

// With the menus' options a box's conversion is written with its own
// settings (and cells); at their defaults, as the window always wrote it.
void Save(const TBitmap& bitmap, TFormatId format) {
  FinishConversion();
  if (bitmap.Height() == 0 || bitmap.Width() == 0) return;
  const bool right = &bitmap == Form1->ZX2->Picture->Bitmap;
  if (const TConvertResult* result = BoxResult(right)) {
    WriteOutput(*result, BoxSettings(right), FormatOf(format), CurrentFile);
  } else {
    WriteOutput(bitmap, WindowSettings(), FormatOf(format), CurrentFile);
  }
  ShowWritten(std::string(FileNameOf(OutputFor(CurrentFile, FormatOf(format)))));
}

constexpr std::string_view kWrote = " - wrote ";

// The caption as designed, without what a save added.
std::string DesignedCaption() {
  const std::string caption = Form1->Caption();
  return caption.substr(0, caption.find(kWrote));
}

}  // namespace

void ShowWritten(const std::string& name) {
  Form1->SetCaption(DesignedCaption() + std::string(kWrote) + name);
}

void ForgetWritten() {
  if (Form1->Caption().find(kWrote) != std::string::npos) Form1->SetCaption(DesignedCaption());
}

void SaveMlt(const TBitmap& bitmap) { Save(bitmap, TFormatId::Mlt); }

void SaveRaw(const TBitmap& bitmap) { Save(bitmap, TFormatId::Raw); }

void SavePreviewBmp(const TBitmap& bitmap) { Save(bitmap, TFormatId::Bmp); }

bool CanHold(TFormatId format, const TConvertSettings& settings) {
  const bool gigascreen = settings.palette == TPaletteKind::Gigascreen;
  // Two Spectrum colours a cell: a gigascreen's two screens or a ULAplus
  // palette do not fit.
  const bool twoColours = !gigascreen && settings.palette != TPaletteKind::UlaPlus;
  switch (format) {
    case TFormatId::Mlt:
    case TFormatId::ZxMlt:
    case TFormatId::TimexScr:
      return twoColours;
    case TFormatId::Raw:
      return settings.palette == TPaletteKind::Gray;
    case TFormatId::Scr:
      return settings.cellHeight == 8 && !gigascreen;
    case TFormatId::Img:
      return gigascreen && settings.cellHeight == 8;
    case TFormatId::Z80:
    case TFormatId::Sna:
      return settings.machine != TMachineModel::None && settings.cellHeight != 8 &&
             RoutineShowsPalette(settings.palette) &&
             (format == TFormatId::Z80 || settings.machine == TMachineModel::Spectrum48);
    default:
      return true;
  }
}

TConvertSettings ExportSettings(TFormatId format, TMachineModel machine) {
  TConvertSettings settings = BoxSettings(true);
  const bool routineTape =
      format == TFormatId::Tap && settings.cellHeight != 8 && RoutineShowsPalette(settings.palette);
  if (format == TFormatId::Z80 || format == TFormatId::Sna || routineTape) settings.machine = machine;
  return settings;
}

void UpdateSaveButtons() {
  const TConvertSettings left = BoxSettings(false), right = BoxSettings(true);
  Form1->Button1->SetEnabled(CanHold(TFormatId::Mlt, left));
  Form1->Button2->SetEnabled(CanHold(TFormatId::Mlt, right));
  Form1->Button4->SetEnabled(CanHold(TFormatId::Raw, left));
  Form1->Button5->SetEnabled(CanHold(TFormatId::Raw, right));
}
