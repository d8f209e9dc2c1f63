#include "widgets/Controls.h"

#include "widgets/Forms.h"

#include <QWidget>

#include <algorithm>

namespace {
TForm* FormOf(TComponent* owner) {
  for (TComponent* c = owner; c != nullptr; c = c->Owner()) {
    if (auto* form = dynamic_cast<TForm*>(c)) {
      return form;
    }
  }
  return nullptr;
}
}  // namespace

TControl::TControl(TComponent* owner) : TComponent(owner), form_(FormOf(owner)) {
  if (form_ != nullptr) {
    font_ = form_->Font();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  bounds_ = QRect(left, top, std::max(width, 0), std::max(height, 0));
  Changed();
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  Changed();
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Changed();
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  Changed();
}

// --- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {
  if (form_ != nullptr) {
    form_->graphics_.push_back(this);
  }
}

TGraphicControl::~TGraphicControl() {
  if (form_ != nullptr) {
    auto& graphics = form_->graphics_;
    graphics.erase(std::remove(graphics.begin(), graphics.end(), this), graphics.end());
    Invalidate();
  }
}

void TGraphicControl::Invalidate() {
  if (form_ != nullptr && form_->Handle() != nullptr) {
    form_->InvalidateArea(bounds_.united(paintedBounds_));
  }
}

void TGraphicControl::Changed() {
  Invalidate();
  paintedBounds_ = bounds_;
}

// --- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() { delete handle_.data(); }

void TWinControl::SetHandle(QWidget* widget) {
  handle_ = widget;
  if (form_ != nullptr) {
    widget->setParent(form_->Handle());
  }
  ApplyFocusPolicy();
  Changed();
  widget->setVisible(visible_);
}

void TWinControl::Changed() {
  if (handle_ == nullptr) {
    return;
  }
  handle_->setGeometry(bounds_);
  handle_->setEnabled(enabled_);
  handle_->setFont(ToQFont(font_));
  if (handle_->parentWidget() != nullptr) {
    handle_->setVisible(visible_);
  }
}

void TWinControl::SetTabStop(bool tabStop) {
  tabStop_ = tabStop;
  ApplyFocusPolicy();
}

void TWinControl::ApplyFocusPolicy() {
  if (handle_ != nullptr) {
    handle_->setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

void TWinControl::SetFocus() {
  if (handle_ != nullptr) {
    handle_->setFocus(Qt::OtherFocusReason);
  }
}

bool TWinControl::Focused() const {
  return handle_ != nullptr && handle_->window()->focusWidget() == handle_.data();
}
