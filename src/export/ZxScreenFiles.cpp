// The screen files of a conversion's Spectrum screen (screen/ZxScreen.h):
// zx-mlt, timex-scr and scr; their layouts are at the top of ZxScreen.cpp.
#include "export/Encoders.h"
#include "screen/ZxScreen.h"

void EncodeZxMlt(const TZxScreen& screen, TByteSink& sink) {
  const TZxPlane bitmap = ToDisplayOrder(screen.bitmap);
  sink.Write(bitmap.data(), bitmap.size());
  sink.Write(screen.attributes.data(), screen.attributes.size());
}

void EncodeTimexScr(const TZxScreen& screen, TByteSink& sink) {
  const TZxPlane bitmap = ToDisplayOrder(screen.bitmap);
  const TZxPlane attributes = ToDisplayOrder(screen.attributes);
  sink.Write(bitmap.data(), bitmap.size());
  sink.Write(attributes.data(), attributes.size());
}

void EncodeScr(const TZxScreen& screen, TByteSink& sink) {
  const TZxStandardScreen scr = MakeStandardScreen(screen);
  sink.Write(scr.data(), scr.size());
}

void EncodeZxMlt(const TBitmap& preview, bool brightBit, TByteSink& sink) {
  EncodeZxMlt(MakeZxScreen(preview, brightBit), sink);
}

void EncodeTimexScr(const TBitmap& preview, bool brightBit, TByteSink& sink) {
  EncodeTimexScr(MakeZxScreen(preview, brightBit), sink);
}
