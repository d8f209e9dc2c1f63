#include "widgets/Controls.h"

#include "widgets/Forms.h"

#include "widgets/qt/QtNative.h"

#include <QWidget>

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() { delete handle_; }

void TWinControl::SetHandle(QWidget* widget) {
  handle_ = widget;
  // A widget deleted with its parent window leaves no dangling handle.
  QObject::connect(widget, &QObject::destroyed, widget, [this] { handle_ = nullptr; });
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
  handle_->setGeometry(ToQRect(bounds_));
  handle_->setEnabled(enabled_);
  handle_->setFont(ToQFont(font_));
  if (handle_->parentWidget() != nullptr) {
    handle_->setVisible(visible_);
  }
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
  return handle_ != nullptr && handle_->window()->focusWidget() == handle_;
}
