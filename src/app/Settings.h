// The window's settings files (File > Save settings..., Load settings...):
// the same presets as the command line's --save-preset and --preset
// (pipeline/Preset.h), and the Conversion menu's dithers by TDither.
//
// A file saved holds the right-hand box's options (the box the export
// writes): the sliders, the bright box, the Picture and Conversion menus and
// the picture panel; the command line with --preset of it writes that box's
// files. A file loaded sets what it names and leaves the rest: its method
// ticks both boxes' best pair (best-pair) or clears them (mean-split,
// dominant), since the window shows the two side by side. A file that cannot
// be read, is not a preset or holds a value out of range changes nothing and
// reaches the error box.
#pragma once

#include "screen/Dithers.h"
#include "screen/Screen.h"

#include <string>

class TForm1;
class TMenuItem;

// The dialogs' file types, made once with the menu.
void CreateSettingsDialogs(TForm1* form);

void SaveWindowSettings(const std::string& path);
void LoadWindowSettings(const std::string& path);

// The dither checked in the Conversion menu, and its item.
TDither MenuDither();
TMenuItem* DitherItem(TDither dither);
