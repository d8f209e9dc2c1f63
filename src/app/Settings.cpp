/*
 * Moves the window's options to and from preset files, and maps dithers to their menu items and
 * back. Saving takes the right-hand box's settings, drops what the chosen palette has no use for
 * and writes the rest. Loading fills a settings record and a list of the names found, sets the
 * controls of those names, then recomputes once. The controls are reached through the global
 * Form1, which must be set before any of this runs.
 */
#include "app/Settings.h"

#include "app/Adjust.h"
#include "app/Pipeline.h"
#include "app/Save.h"
#include "app/main.h"
#include "pipeline/Palettes.h"
#include "pipeline/Preset.h"

#include <algorithm>
#include <vector>

namespace {
constexpr const char* kSettingsFilter = "Settings (JSON)|*.json|All files|*";

// The window's controls set to settings' options of names (long names), with
// no recompute for each: the caller's one recompute follows.
void ShowNamed(const TConvertSettings& settings, const std::vector<std::string>& names) {
  const auto named = [&names](const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // The sliders' setters raise their change; the recompute comes once, below.
  const auto place = [](TTrackBar* slider, int offset) {
    TNotifyEvent change = std::move(slider->OnChange);
    // A moved-from event need not be empty, so it is cleared by hand before the slider moves.
    slider->OnChange = nullptr;
    // Settings hold a signed offset, the slider a position from 0 to 2 * kOffsetRange: offset 0
    // lands in the middle.
    slider->SetPosition(offset + kOffsetRange);
    slider->OnChange = std::move(change);
  };
  if (named("--brightness")) place(Form1->Bright, settings.brightness);
  if (named("--contrast")) place(Form1->Contrast, settings.contrast);
  if (named("--bright")) Form1->BrightCheck->SetChecked(settings.brightBit);
  if (named("--fit")) {
    (settings.fit == TFit::Contain ? Form1->FitContain
     : settings.fit == TFit::Cover ? Form1->FitCover
                                   : Form1->FitNone)
        ->SetChecked(true);
  }
  if (named("--pad")) (settings.pad == TPad::Black ? Form1->PadBlack : Form1->PadWhite)->SetChecked(true);
  if (named("--cell")) {
    // The last comparison serves as a number: height 2 gives true, index 1 (8 x 2), and what is
    // left gives 0 (8 x 1).
    const int index = settings.cellHeight == 8 ? 3 : settings.cellHeight == 4 ? 2 : settings.cellHeight == 2;
    Form1->Cells[index]->SetChecked(true);
  }
  if (named("--palette")) {
    (settings.palette == TPaletteKind::Spectrum     ? Form1->SpectrumColours
     : settings.palette == TPaletteKind::Gigascreen ? Form1->GigascreenColours
     : settings.palette == TPaletteKind::UlaPlus    ? Form1->UlaPlusColours
                                                    : Form1->GrayLevels)
        ->SetChecked(true);
  }
  if (named("--dither")) DitherItem(settings.dither)->SetChecked(true);
  if (named("--method")) {
    const bool best = settings.conversion == TConversion::BestPair;
    Form1->BestPairLeft->SetChecked(best);
    Form1->BestPairRight->SetChecked(best);
  }
  // These values live in the form's own fields, not in a control set here; LoadWindowSettings
  // calls ShowAdjustments after them.
  if (named("--saturation")) Form1->Adjust.saturation = settings.adjust.saturation;
  if (named("--gamma")) Form1->Adjust.gamma = settings.adjust.gamma;
  if (named("--hue")) Form1->Adjust.hue = settings.adjust.hue;
  if (named("--sharpen")) Form1->Adjust.sharpen = settings.adjust.sharpen;
  if (named("--exclude")) Form1->Excluded = settings.excluded;
}
}  // namespace

void CreateSettingsDialogs(TForm1* form) {
  form->LoadSettingsDialog = new TOpenDialog(form);
  form->LoadSettingsDialog->Options = ofFileMustExist | ofEnableSizing;
  form->LoadSettingsDialog->Filter = kSettingsFilter;
  form->SaveSettingsDialog = new TSaveDialog(form);
  form->SaveSettingsDialog->Filter = kSettingsFilter;
  form->SaveSettingsDialog->DefaultExt = "json";
}

void SaveWindowSettings(const std::string& path) {
  // What the box shows, as the command line takes it: the palettes of more
  // colours make the other dithers as none and leave no colour out (ULAplus
  // takes no BRIGHT bit either), and the line refuses those options with them.
  TConvertSettings settings = BoxSettings(true);
  const TPaletteRow& row = PaletteRowOf(settings.palette);
  // Leans on TDither's order: Diffusion and the values before it are kept, those after it become
  // None.
  if (!row.everyDither && settings.dither > TDither::Diffusion) settings.dither = TDither::None;
  if (row.cellHeight != 0) settings.excluded = 0;
  if (settings.palette == TPaletteKind::UlaPlus) settings.brightBit = false;
  SavePreset(path, settings);
}

void LoadWindowSettings(const std::string& path) {
  TConvertSettings settings = BoxSettings(true);
  std::vector<std::string> names;
  LoadPreset(path, settings, &names);  // throws before anything changes
  ShowNamed(settings, names);
  ShowAdjustments();
  Recompute();
  // A loaded palette or cell height can change what a box may save: with Gigascreen, for one, its
  // MLT button is disabled.
  UpdateSaveButtons();
}

TDither MenuDither() {
  for (const TDitherRow& row : kDitherTable) {
    if (DitherItem(row.id)->Checked()) return row.id;
  }
  return TDither::None;
}

TMenuItem* DitherItem(TDither dither) {
  switch (dither) {
    case TDither::None:
      return Form1->DitherNone;
    case TDither::Ordered:
      return Form1->DitherOrdered;
    case TDither::Diffusion:
      return Form1->DitherDiffusion;
    default:
      // FloydSteinberg takes slot 0 and the others follow by value, so the enum from there on and
      // MoreDithers must keep the same order and length.
      return Form1->MoreDithers[int(dither) - int(TDither::FloydSteinberg)];
  }
}

void TForm1::SaveSettingsClick(TObject*) {
  if (SaveSettingsDialog->Execute()) SaveWindowSettings(SaveSettingsDialog->FileName);
}

void TForm1::LoadSettingsClick(TObject*) {
  if (LoadSettingsDialog->Execute()) LoadWindowSettings(LoadSettingsDialog->FileName);
}
