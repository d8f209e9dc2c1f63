// The program's pipeline over the window's four working images: Original (the
// loaded picture), Gray, ZX (mean-split) and ZX2 (dominant-level).
#pragma once

#include "convert/Settings.h"

#include <string>

// Loads the BMP file at path into Original, gives Gray, ZX and ZX2 its size
// and recomputes. A failed load (reading, or making room for the four images)
// changes nothing, and the error goes to the caller; CurrentFile always names
// the file whose picture is shown.
void LoadSource(const std::string& path);

// Gray, ZX and ZX2 from Original and the slider positions; the value labels;
// then the window is repainted before returning.
void Recompute();

// The window's settings as its controls show them: the value labels' offsets
// and "Set BRIGHT bit" (the window shows both conversions).
TConvertSettings WindowSettings();
