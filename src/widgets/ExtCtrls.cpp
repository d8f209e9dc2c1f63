#include "widgets/ExtCtrls.h"

#include "widgets/Forms.h"
#include "widgets/Graphics.h"

#include <algorithm>

TPicture::TPicture() : TPicture(std::make_unique<TBitmap>()) {}

TPicture::TPicture(std::unique_ptr<TBitmap> bitmap) : Bitmap(bitmap.get()), owned_(std::move(bitmap)) {}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), Picture(new TPicture), picture_(Picture) {}

void TImage::PictureChanged() {
  shown_ = false;
  Invalidate();
}

void TImage::SetZoom(int zoom) {
  zoom = std::max(zoom, 1);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  Invalidate();
}

void TImage::SetViewOrigin(TPoint origin) {
  origin = {std::max(origin.X, 0), std::max(origin.Y, 0)};
  if (origin == origin_) return;
  origin_ = origin;
  Invalidate();
}

void TImage::SetGrayColours(const uint32_t* colours) {
  if (colours == colours_) return;
  colours_ = colours;
  Invalidate();
}

void TImage::SetShownBitmap(const TBitmap* bitmap) {
  if (bitmap == shownBitmap_) return;
  shownBitmap_ = bitmap;
  PictureChanged();
}

void TImage::Paint(TCanvas& canvas) {
  const TBitmap& bitmap = ShownBitmap();
  if (bitmap.Empty()) {
    return;
  }
  // Only the part that fits is drawn, so a huge picture costs no more than a
  // small one: the bitmap pixels from the origin on, each zoom_ wide.
  const int64_t columns = int64_t(bitmap.Width()) - origin_.X;
  const int64_t rows = int64_t(bitmap.Height()) - origin_.Y;
  const int width = int(std::min<int64_t>(columns * zoom_, Width()));
  const int height = int(std::min<int64_t>(rows * zoom_, Height()));
  if (width <= 0 || height <= 0) {
    return;
  }
  const uint64_t repaint = ParentForm() != nullptr ? ParentForm()->WholeRepaints() : 0;
  if (!shown_ || shownRows_ != bitmap.ScanLine(0) || shownWidth_ != bitmap.Width() ||
      shownHeight_ != bitmap.Height() || shownRepaint_ != repaint || display_.Width() != width ||
      display_.Height() != height || shownZoom_ != zoom_ || !(shownOrigin_ == origin_) ||
      shownColours_ != colours_) {
    display_.Update(bitmap, origin_.X, origin_.Y, zoom_, width, height, colours_);
    shownColours_ = colours_;
    shownZoom_ = zoom_;
    shownOrigin_ = origin_;
    shown_ = true;
    shownRows_ = bitmap.ScanLine(0);
    shownWidth_ = bitmap.Width();
    shownHeight_ = bitmap.Height();
    shownRepaint_ = repaint;
  }
  canvas.DrawPixels(Left(), Top(), display_);
}

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {}

void TBevel::SetShape(TBevelShape shape) {
  shape_ = shape;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
  style_ = style;
  Invalidate();
}

void TBevel::Paint(TCanvas& canvas) {
  const TColor topLeft = style_ == bsRaised ? clBtnHighlight : clBtnShadow;
  const TColor bottomRight = style_ == bsRaised ? clBtnShadow : clBtnHighlight;
  const int x = Left(), y = Top(), w = Width(), h = Height();
  // Edges of the rectangle from (left, top) to (right, bottom), both inclusive.
  const auto edges = [&](int left, int top, int right, int bottom, TColor first, TColor second) {
    canvas.Line(left, top, right, top, first);
    canvas.Line(left, top, left, bottom, first);
    canvas.Line(right, top, right, bottom, second);
    canvas.Line(left, bottom, right, bottom, second);
  };
  switch (shape_) {
    case bsBox:
      edges(x, y, x + w - 1, y + h - 1, topLeft, bottomRight);
      break;
    case bsFrame:
      // Two rectangles a pixel apart, the lower right one in the second colour.
      edges(x + 1, y + 1, x + w - 1, y + h - 1, bottomRight, bottomRight);
      edges(x, y, x + w - 2, y + h - 2, topLeft, topLeft);
      break;
    case bsTopLine:
      canvas.Line(x, y, x + w - 1, y, topLeft);
      canvas.Line(x, y + 1, x + w - 1, y + 1, bottomRight);
      break;
    case bsBottomLine:
      canvas.Line(x, y + h - 2, x + w - 1, y + h - 2, topLeft);
      canvas.Line(x, y + h - 1, x + w - 1, y + h - 1, bottomRight);
      break;
    case bsLeftLine:
      canvas.Line(x, y, x, y + h - 1, topLeft);
      canvas.Line(x + 1, y, x + 1, y + h - 1, bottomRight);
      break;
    case bsRightLine:
      canvas.Line(x + w - 2, y, x + w - 2, y + h - 1, topLeft);
      canvas.Line(x + w - 1, y, x + w - 1, y + h - 1, bottomRight);
      break;
  }
}
