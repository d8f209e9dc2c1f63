#include "widgets/Controls.h"

#include "widgets/Forms.h"
#include "widgets/win32/Win32Native.h"

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() { DestroyControl(handle_); }

void TWinControl::SetHandle(HWND window) {
  handle_ = window;
  if (form_ != nullptr && GetParent(window) != form_->Handle()) {
    SetParent(window, form_->Handle());
  }
  ApplyFocusPolicy();
  Changed();
}

void TWinControl::Changed() {
  if (handle_ == nullptr) {
    return;
  }
  const TWindowHooks* hooks = HooksOf(handle_);
  const int drop = hooks != nullptr ? hooks->dropHeight : 0;
  SetWindowPos(handle_, nullptr, bounds_.Left, bounds_.Top, bounds_.Width(), bounds_.Height() + drop,
               SWP_NOZORDER | SWP_NOACTIVATE);
  EnableWindow(handle_, enabled_);
  SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font_)), TRUE);
  ShowWindow(handle_, visible_ ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetTabStop(bool tabStop) {
  tabStop_ = tabStop;
  ApplyFocusPolicy();
}

void TWinControl::ApplyFocusPolicy() {
  if (handle_ == nullptr) {
    return;
  }
  // Every control its own group: the arrow keys stay with the control that
  // has the focus instead of moving it, as on the other systems.
  LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE) | WS_GROUP;
  style = tabStop_ ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP);
  SetWindowLongPtrA(handle_, GWL_STYLE, style);
}

void TWinControl::SetFocus() {
  if (handle_ != nullptr) {
    ::SetFocus(handle_);
  }
}

bool TWinControl::Focused() const { return handle_ != nullptr && GetFocus() == handle_; }
