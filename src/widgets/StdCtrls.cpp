#include "widgets/StdCtrls.h"

#include <algorithm>

// --- TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {}

void TLabel::SetCaption(const std::string& caption) {
  if (caption == caption_) {
    return;
  }
  caption_ = caption;
  Changed();
}

void TLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Changed();
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  Changed();
}

void TLabel::Changed() {
  if (autoSize_ && !adjusting_) {
    AdjustSize();
  }
  TGraphicControl::Changed();
}

void TLabel::AdjustSize() {
  const TPoint extent = TextExtent(font_, caption_);
  adjusting_ = true;
  // The height is a text line of the designed face, whose cell is 13 / 11 of
  // its character height (13 px at 11 px); a stand-in face may be tighter.
  const int lineHeight = std::max(extent.Y, (font_.Height * 13 + 10) / 11);
  SetBounds(Left(), Top(), extent.X, lineHeight);
  adjusting_ = false;
}

void TLabel::Paint(TCanvas& canvas) {
  canvas.TextRect(BoundsRect(), caption_, font_, enabled_ ? font_.Color : clBtnShadow, alignment_);
}
