#include "widgets/Controls.h"

#include "widgets/Forms.h"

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
  bounds_ = Bounds(left, top, std::max(width, 0), std::max(height, 0));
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
    if (form_->mouseCapture_ == this) form_->mouseCapture_ = nullptr;
    Invalidate();
  }
}

void TGraphicControl::Invalidate() {
  if (form_ != nullptr) {
    form_->InvalidateArea(bounds_.United(paintedBounds_));
  }
}

void TGraphicControl::Changed() {
  Invalidate();
  paintedBounds_ = bounds_;
}

// --- TWinControl

void TWinControl::SetTabStop(bool tabStop) {
  tabStop_ = tabStop;
  ApplyFocusPolicy();
}
