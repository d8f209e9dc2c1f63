// The program's pipeline over the window's four working images: Original (the
// loaded picture), Gray, ZX (mean-split) and ZX2 (dominant-level).
#pragma once

#include "pipeline/ConvertPicture.h"
#include "pipeline/Settings.h"

#include <string>

// Loads the BMP file at path into Original, gives Gray, ZX and ZX2 its size
// and recomputes. A failed load (reading, or making room for the four images)
// changes nothing, and the error goes to the caller; CurrentFile always names
// the file whose picture is shown.
void LoadSource(const std::string& path);

// Gray, ZX and ZX2 from Original and the slider positions; the value labels;
// then the window is repainted before returning. The first conversion of a
// big picture has then written the rows the boxes show, the rest follows on
// other threads.
void Recompute();

// Returns once Gray, ZX and ZX2 hold the whole conversion: called before
// anything reads or writes them beyond the rows shown. Throws what stopped
// the rest of it (until the next conversion), as their images are then
// unfinished.
void FinishConversion();

// The window's settings as its controls show them: the value labels' offsets,
// "Set BRIGHT bit" (the window shows both conversions) and the picture
// panel's adjustments and colours left out.
TConvertSettings WindowSettings();

// The settings of the left-hand (ZX) or the right-hand (ZX2) box: the window's,
// with the Picture and Conversion menus' options. The left box is mean-split
// (or the best pair), the right one dominant (or the best pair); with the
// Spectrum's colours both take the best pair, the left one undithered.
TConvertSettings BoxSettings(bool right);
// Whether every option of those menus and the picture panel is at its default (neutral, no colour left
// out): the boxes are the
// window's own one pass then, with the bytes it always wrote.
bool MenusAtDefaults();
// The conversion a box shows, when the menus are not at their defaults (the
// saves write it); null otherwise.
const TConvertResult* BoxResult(bool right);

// The loaded picture converted for settings.machine's display routine, as
// the command line converts it (ConvertRoutinePicture): settings are a
// box's, with the machine.
TConvertResult ConvertForRoutine(const TConvertSettings& settings);
