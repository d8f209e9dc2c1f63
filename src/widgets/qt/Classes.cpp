#include "widgets/Classes.h"

#include "widgets/qt/QtNative.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QPixmap>

QColor ToQColor(TColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case clBtnFace:
      return palette.color(QPalette::Window);
    case clWindow:
      return palette.color(QPalette::Base);
    case clWindowText:
      return palette.color(QPalette::WindowText);
    case clBtnShadow:
      return palette.color(QPalette::Dark);
    case clBtnHighlight:
      return palette.color(QPalette::Light);
    case clWhite:
      return Qt::white;
    case clBlack:
      return Qt::black;
  }
  return Qt::black;
}

unsigned ColorToRGB(TColor color) { return ToQColor(color).rgb() & 0xFFFFFFu; }

QFont ToQFont(const TFont& font) {
  // Liberation Sans keeps Arial's metrics, the nearest of the free faces to
  // the designed one; fontconfig supplies a sans-serif face if none is present.
  QStringList families{QString::fromStdString(font.Name)};
  for (const char* fallback : {"Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}) {
    if (!families.contains(QString::fromLatin1(fallback))) {
      families << QString::fromLatin1(fallback);
    }
  }
  QFont result;
  result.setFamilies(families);
  result.setStyleHint(QFont::SansSerif);
  result.setPixelSize(font.Height);
  result.setBold(font.Bold);
  return result;
}

QIcon ToQIcon(const TIcon& icon) { return icon.Empty() ? QIcon() : QIcon(QPixmap(icon.Xpm())); }
