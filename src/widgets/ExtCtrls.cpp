#include "widgets/ExtCtrls.h"

#include "widgets/Forms.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

TPicture::TPicture() : TPicture(std::make_unique<TBitmap>()) {}

TPicture::TPicture(std::unique_ptr<TBitmap> bitmap) : Bitmap(bitmap.get()), owned_(std::move(bitmap)) {}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), Picture(new TPicture), picture_(Picture) {}

void TImage::PictureChanged() {
  shown_ = false;
  Invalidate();
}

void TImage::Paint(QPainter& painter) {
  const TBitmap& bitmap = *Picture->Bitmap;
  if (bitmap.Empty()) {
    return;
  }
  // Only the part that fits is drawn, so a huge picture costs no more than a
  // small one.
  const int width = std::min(bitmap.Width(), Width());
  const int height = std::min(bitmap.Height(), Height());
  if (width <= 0 || height <= 0) {
    return;
  }
  const uint64_t repaint = ParentForm() != nullptr ? ParentForm()->WholeRepaints() : 0;
  if (!shown_ || shownRows_ != bitmap.ScanLine(0) || shownWidth_ != bitmap.Width() ||
      shownHeight_ != bitmap.Height() || shownRepaint_ != repaint || display_.Width() != width ||
      display_.Height() != height) {
    display_.Update(bitmap, width, height);
    shownRows_ = bitmap.ScanLine(0);
    shownWidth_ = bitmap.Width();
    shownHeight_ = bitmap.Height();
    shownRepaint_ = repaint;
    shown_ = true;
  }
  const QImage pixels(reinterpret_cast<const uchar*>(display_.Pixels()), width, height, qsizetype(width) * 4,
                      QImage::Format_RGB32);
  painter.drawImage(QPoint(Left(), Top()), pixels);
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

void TBevel::Paint(QPainter& painter) {
  const QColor highlight = ToQColor(clBtnHighlight);
  const QColor shadow = ToQColor(clBtnShadow);
  const QColor topLeft = style_ == bsRaised ? highlight : shadow;
  const QColor bottomRight = style_ == bsRaised ? shadow : highlight;
  const int x = Left(), y = Top(), w = Width(), h = Height();
  // Edges of the rectangle from (left, top) to (right, bottom), both inclusive.
  const auto edges = [&](int left, int top, int right, int bottom, const QColor& first,
                         const QColor& second) {
    painter.setPen(first);
    painter.drawLine(left, top, right, top);
    painter.drawLine(left, top, left, bottom);
    painter.setPen(second);
    painter.drawLine(right, top, right, bottom);
    painter.drawLine(left, bottom, right, bottom);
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
      painter.setPen(topLeft);
      painter.drawLine(x, y, x + w - 1, y);
      painter.setPen(bottomRight);
      painter.drawLine(x, y + 1, x + w - 1, y + 1);
      break;
    case bsBottomLine:
      painter.setPen(topLeft);
      painter.drawLine(x, y + h - 2, x + w - 1, y + h - 2);
      painter.setPen(bottomRight);
      painter.drawLine(x, y + h - 1, x + w - 1, y + h - 1);
      break;
    case bsLeftLine:
      painter.setPen(topLeft);
      painter.drawLine(x, y, x, y + h - 1);
      painter.setPen(bottomRight);
      painter.drawLine(x + 1, y, x + 1, y + h - 1);
      break;
    case bsRightLine:
      painter.setPen(topLeft);
      painter.drawLine(x + w - 2, y, x + w - 2, y + h - 1);
      painter.setPen(bottomRight);
      painter.drawLine(x + w - 1, y, x + w - 1, y + h - 1);
      break;
  }
}
