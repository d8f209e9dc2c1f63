// The three writers behind the save buttons. Each does nothing at all for an
// empty preview; otherwise it names its file after CurrentFile (OutputPath) and
// writes it safely. Errors reach the error box as Exception.
#pragma once

#include "export/Formats.h"

#include <string>

class TBitmap;
struct TConvertSettings;

void SaveMlt(const TBitmap& bitmap);
void SaveRaw(const TBitmap& bitmap);
void SavePreviewBmp(const TBitmap& bitmap);

// What a save wrote, said at the end of the window's caption ("... - wrote
// a.mlt"): outside the client area, so no control moves, and seen on every
// system and in the task bar. It stays while it names the conversion shown:
// the next load or change of a setting takes it away (Recompute), as does the
// next save, which names its own file.
void ShowWritten(const std::string& name);
void ForgetWritten();

// Whether a file of format can hold a conversion made with settings: a RAW
// file holds gray levels only, the MLT files and the multicolour and Timex
// screens two Spectrum colours a cell (no gigascreen, no ULAplus), a standard
// screen cells of 8 x 8 (with ULAplus its palette too) and img a gigascreen.
// The snapshots hold a display routine for settings.machine (none: nothing),
// of cells of 8 x 1, 8 x 2 or 8 x 4 in Spectrum colours, a sna the 48K's only.
bool CanHold(TFormatId format, const TConvertSettings& settings);
// The right-hand box's settings for format exported with machine chosen:
// the machine is set where the file holds a display routine (the snapshots,
// and the tape where a routine can show the conversion; else the tape is
// the one without a routine).
TConvertSettings ExportSettings(TFormatId format, TMachineModel machine);
// The MLT and RAW buttons as their box's conversion allows: what cannot be
// saved is shown disabled.
void UpdateSaveButtons();
