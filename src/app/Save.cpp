// The writers behind the save buttons: a thin shell over OutputPath, the
// encoders and the safe output file. A failure (the file cannot be created, a
// write fails) leaves the earlier file as it was and reaches the error box as
// an Exception; nothing the program shows or holds changes by a save.
#include "app/Save.h"

#include "app/main.h"
#include "export/Encoders.h"
#include "export/OutputPath.h"
#include "picture/TBitmap.h"
#include "platform/OutputFile.h"

void SaveMlt(const TBitmap& bitmap) {
  if (bitmap.Height() == 0 || bitmap.Width() == 0) return;
  TOutputFile file(OutputPath(CurrentFile, "", "mlt"));
  EncodeMlt(bitmap, Form1->BrightCheck->Checked(), file);
  file.Commit();
}

void SaveRaw(const TBitmap& bitmap) {
  if (bitmap.Height() == 0 || bitmap.Width() == 0) return;
  TOutputFile file(OutputPath(CurrentFile, "", "raw"));
  EncodeRaw(bitmap, file);
  file.Commit();
}

void SavePreviewBmp(const TBitmap& bitmap) {
  if (bitmap.Height() == 0 || bitmap.Width() == 0) return;
  bitmap.SaveToFile(OutputPath(CurrentFile, "_mlt", "bmp"));
}
