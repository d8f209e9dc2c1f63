#include "convert/Pipeline.h"

#include "app/main.h"
#include "convert/Kernels.h"

#include <cstdio>
#include <cstring>

namespace {
TBitmap& Image(TImage* image) { return *image->Picture->Bitmap; }

// The stages may only run over four 24-bit images of one size; after a failed
// resize of a huge picture they may not be, and then nothing is converted.
bool ImagesAgree() {
  const TBitmap& original = Image(Form1->Original);
  for (TImage* image : {Form1->Original, Form1->Gray, Form1->ZX, Form1->ZX2}) {
    const TBitmap& bitmap = Image(image);
    if (bitmap.PixelFormat() != TPixelFormat::pf24bit || bitmap.Width() != original.Width() ||
        bitmap.Height() != original.Height()) {
      return false;
    }
  }
  return true;
}

// The W mod 8 columns right of the last whole cell are never converted; white
// there keeps every preview free of an earlier picture's pixels.
void WhitenPartialCell(TBitmap& preview) {
  const int first = preview.Width() - preview.Width() % 8;
  const size_t bytes = size_t(preview.Width() - first) * 3;
  if (bytes == 0) {
    return;
  }
  for (int y = 0; y < preview.Height(); ++y) {
    std::memset(preview.ScanLine(y) + size_t(first) * 3, 255, bytes);
  }
}

std::string OffsetText(const TTrackBar* slider) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", slider->Position() - slider->Max() / 2);
  return text;
}
}  // namespace

void LoadSource(const std::string& path) {
  TBitmap& original = Image(Form1->Original);
  original.LoadFromFile(path);  // unchanged when this throws
  // Set only now: a failed load leaves CurrentFile naming the picture still
  // shown, so a later save never writes one picture's data under another's name.
  CurrentFile = path;
  original.SetPixelFormat(TPixelFormat::pf24bit);
  for (TImage* image : {Form1->Gray, Form1->ZX, Form1->ZX2}) {
    TBitmap& bitmap = Image(image);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetHeight(original.Height());
    bitmap.SetWidth(original.Width());
  }
  WhitenPartialCell(Image(Form1->ZX));
  WhitenPartialCell(Image(Form1->ZX2));
  Recompute();
}

void Recompute() {
  if (ImagesAgree()) {
    MakeGray();
    ConvertMeanSplit();
    ConvertDominant();
  }
  Form1->BrightValue->SetCaption(OffsetText(Form1->Bright));
  Form1->ContrastValue->SetCaption(OffsetText(Form1->Contrast));
  Form1->Repaint();
}

void MakeGray() {
  ApplyGrayscale(Image(Form1->Original), Image(Form1->Gray), Form1->Bright->Position(),
                 Form1->Contrast->Position());
}

void ConvertMeanSplit() { ApplyMeanSplit(Image(Form1->Gray), Image(Form1->ZX)); }

void ConvertDominant() { ApplyDominant(Image(Form1->Gray), Image(Form1->ZX2)); }
