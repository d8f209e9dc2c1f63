#include "widgets/Classes.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) {
    owner_->components_.push_back(this);
  }
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) {
    auto& siblings = owner_->components_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    delete components_.back();  // its destructor takes it off the list
  }
}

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
