#include "app/Pipeline.h"

#include "app/main.h"
#include "convert/Kernels.h"

#include <cstdio>

namespace {
TBitmap& Image(TImage* image) { return *image->Picture->Bitmap; }

// The stages may only run over four 24-bit images of one size. LoadSource
// replaces all four together, so this holds; should it not, nothing is
// converted rather than reading past a smaller image.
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

std::string OffsetText(const TTrackBar* slider) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", slider->Position() - slider->Max() / 2);
  return text;
}
}  // namespace

void LoadSource(const std::string& path) {
  TBitmap original;
  original.LoadFromFile(path);
  original.SetPixelFormat(TPixelFormat::pf24bit);
  // The derived images are made in full before anything is replaced, so a
  // failure (a picture too large to hold four times) leaves every image and
  // CurrentFile as they were. Gray is rewritten whole by the Recompute below,
  // so it needs no filling; the conversions rewrite every whole cell, so fresh
  // white previews give what resizing the old ones would, except that the
  // W mod 8 columns right of the last cell are white after every load instead
  // of keeping an earlier picture's pixels.
  TBitmap gray = TBitmap::ForOverwrite(original.Width(), original.Height());
  TBitmap zx(original.Width(), original.Height());
  TBitmap zx2(original.Width(), original.Height());
  Image(Form1->Original) = std::move(original);
  Image(Form1->Gray) = std::move(gray);
  Image(Form1->ZX) = std::move(zx);
  Image(Form1->ZX2) = std::move(zx2);
  // Set only with the pictures: a failed load leaves CurrentFile naming the
  // picture still shown, so a later save never writes one picture's data
  // under another's name.
  CurrentFile = path;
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
