#include "widgets/Controls.h"

#include "widgets/Forms.h"
#include "widgets/win32/Win32Native.h"

#include <algorithm>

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
  // The font first: a combo box sizes itself anew for a font.
  SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font_)), TRUE);
  const TWindowHooks* hooks = HooksOf(handle_);
  const int drop = hooks != nullptr ? hooks->dropHeight : 0;
  const RECT bounds = Scaled(bounds_);
  const int height = int(bounds.bottom - bounds.top);
  int width = int(bounds.right - bounds.left);
  if (ScreenDpi() != 96 && hooks != nullptr && hooks->textWidth && width > 0) {
    width = std::max(width, hooks->textWidth());
  }
  SetWindowPos(handle_, nullptr, int(bounds.left), int(bounds.top), width, height + Scaled(drop),
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (drop != 0 && height > 0) {
    // A closed combo box is as high as its selection field makes it: the field
    // is sized so that the box has the designed height, whatever its frame.
    // Systems count the field's height differently: measured, not computed.
    int field = int(SendMessageA(handle_, CB_GETITEMHEIGHT, WPARAM(-1), 0));
    for (int attempt = 0; attempt < 4; ++attempt) {
      RECT shown;
      GetWindowRect(handle_, &shown);
      const int off = height - int(shown.bottom - shown.top);
      if (off == 0 || field + off <= 0) break;
      field += off;
      SendMessageA(handle_, CB_SETITEMHEIGHT, WPARAM(-1), field);
    }
  }
  EnableWindow(handle_, enabled_);
  ShowWindow(handle_, visible_ ? SW_SHOWNA : SW_HIDE);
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
