#include "widgets/Graphics.h"

#include "picture/TBitmap.h"
#include "widgets/DisplayPixels.h"
#include "widgets/qt/QtNative.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

void TCanvas::FillRect(const TRect& rect, TColor color) { handle_->fillRect(ToQRect(rect), ToQColor(color)); }

void TCanvas::Line(int x1, int y1, int x2, int y2, TColor color) {
  handle_->setPen(ToQColor(color));
  handle_->drawLine(x1, y1, x2, y2);
}

void TCanvas::TextRect(const TRect& rect, const std::string& text, const TFont& font, TColor color,
                       TAlignment alignment) {
  int flags = Qt::AlignTop | Qt::TextSingleLine;
  flags |= alignment == taRightJustify ? Qt::AlignRight
           : alignment == taCenter     ? Qt::AlignHCenter
                                       : Qt::AlignLeft;
  handle_->setFont(ToQFont(font));
  handle_->setPen(ToQColor(color));
  handle_->drawText(ToQRect(rect), flags, QString::fromStdString(text));
}

void TCanvas::Draw(int left, int top, const TBitmap& bitmap, int width, int height) {
  // A QImage over the bitmap's own rows: nothing is copied.
  const QImage rows(bitmap.ScanLine(0), width, height, qsizetype(bitmap.Stride()), QImage::Format_BGR888);
  handle_->drawImage(QPoint(left, top), rows);
}

void TCanvas::DrawPixels(int left, int top, const TDisplayPixels& pixels) {
  // 0xFFRRGGBB words are Qt's RGB32: drawn as they are.
  const QImage image(reinterpret_cast<const uchar*>(pixels.Pixels()), pixels.Width(), pixels.Height(),
                     qsizetype(pixels.Width()) * 4, QImage::Format_RGB32);
  handle_->drawImage(QPoint(left, top), image);
}

TPoint TextExtent(const TFont& font, const std::string& text) {
  const QFontMetrics metrics(ToQFont(font));
  return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

void TCanvas::PushClip(const TRect& rect) {
  handle_->save();
  handle_->setClipRect(ToQRect(rect));
}

void TCanvas::PopClip() { handle_->restore(); }
