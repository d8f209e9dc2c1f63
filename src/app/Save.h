// The three writers behind the save buttons. Each does nothing at all for an
// empty preview; otherwise it names its file after CurrentFile (OutputPath) and
// writes it safely. Errors reach the error box as Exception.
#pragma once

class TBitmap;

void SaveMlt(const TBitmap& bitmap);
void SaveRaw(const TBitmap& bitmap);
void SavePreviewBmp(const TBitmap& bitmap);
