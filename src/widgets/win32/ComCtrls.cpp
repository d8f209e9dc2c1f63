#include "widgets/ComCtrls.h"

#include "widgets/Forms.h"
#include "widgets/win32/Win32Native.h"

#include <commctrl.h>

#include <algorithm>

// The common-controls trackbar, with the trackbar's own reports: every change
// of the position the user makes (a page click, an arrow key, a drag step),
// and once more when the mouse button or the key is let go. The release is
// taken from the button and key messages themselves, not from TB_ENDTRACK,
// which some systems send twice for one release.
class TTrackBarWidget {
 public:
  explicit TTrackBarWidget(TTrackBar& owner) : owner_(owner) {}

  bool Message(UINT message, WPARAM wParam, LRESULT&) {
    switch (message) {
      case WM_LBUTTONDOWN:
        mouseDown_ = true;
        break;
      case WM_LBUTTONUP:
        if (mouseDown_) {
          mouseDown_ = false;
          release_ = true;  // reported after the trackbar has handled it
        }
        break;
      case WM_KEYDOWN:
        if (IsTrackKey(wParam)) keyDown_ = true;
        break;
      case WM_KEYUP:
        if (keyDown_) {
          keyDown_ = false;
          release_ = true;
        }
        break;
      default:
        break;
    }
    return false;
  }

  void AfterMessage() {
    if (release_) {
      release_ = false;
      owner_.UserReleased();
    }
  }

 private:
  static bool IsTrackKey(WPARAM key) {
    switch (key) {
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
      case VK_PRIOR:
      case VK_NEXT:
      case VK_HOME:
      case VK_END:
        return true;
      default:
        return false;
    }
  }

  TTrackBar& owner_;
  bool mouseDown_ = false;
  bool keyDown_ = false;
  bool release_ = false;
};

namespace {
// The focus rectangle of a horizontal trackbar starts 3 designed pixels below
// its top: a label placed above it may reach a pixel into it, as the main
// window's do. A vertical one keeps the control's own place for it.
void DrawFocus(HWND bar, bool vertical, HDC dc) {
  if (GetFocus() != bar || (SendMessageA(GetParent(bar), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) return;
  RECT area;
  GetClientRect(bar, &area);
  if (!vertical) area.top = std::min(area.top + Scaled(3), area.bottom);
  DrawFocusRect(dc, &area);
}
}  // namespace

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner), slider_(new TTrackBarWidget(*this)) {
  const HWND bar = CreateControl(TRACKBAR_CLASSA, TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | TBS_FIXEDLENGTH,
                                 form_ != nullptr ? form_->Handle() : nullptr);
  TWindowHooks* hooks = HooksOf(bar);
  hooks->own = [this, bar](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const WNDPROC original = HooksOf(bar)->original;
    switch (message) {
      // The control's own focus rectangle runs along its edges, and its top
      // edge through the label above it (the designed layout lets the label
      // reach into the trackbar): the control is never told of the focus, nor
      // shown focus cues, and the rectangle is drawn here around the band of
      // the thumb and the ticks instead.
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        InvalidateRect(bar, nullptr, TRUE);
        result = 0;
        return true;
      case WM_UPDATEUISTATE:
        CallWindowProcA(original, bar, message, wParam, lParam);
        result = CallWindowProcA(original, bar, message, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
        return true;
      case WM_PAINT:
      case WM_PRINTCLIENT: {
        PAINTSTRUCT paint;
        const HDC dc = wParam != 0 ? HDC(wParam) : BeginPaint(bar, &paint);
        result = CallWindowProcA(original, bar, message, WPARAM(dc), lParam);
        DrawFocus(bar, orientation_ == trVertical, dc);
        if (wParam == 0) EndPaint(bar, &paint);
        return true;
      }
      default:
        break;
    }
    slider_->Message(message, wParam, result);
    result = CallWindowProcA(original, bar, message, wParam, lParam);
    slider_->AfterMessage();
    return true;
  };
  hooks->notify = [this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if ((message == WM_HSCROLL || message == WM_VSCROLL) && LOWORD(wParam) != TB_ENDTRACK) UserMoved();
    return 0;
  };
  Subclass(bar);
  SetHandle(bar);
  SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  SendMessageA(bar, TBM_SETPAGESIZE, 0, 2);
  SendMessageA(bar, TBM_SETLINESIZE, 0, 1);
  SendMessageA(bar, TBM_SETTHUMBLENGTH, WPARAM(thumbLength_), 0);
  SendMessageA(bar, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  ApplyTicks();
}

TTrackBar::~TTrackBar() {
  DestroyControl(Handle());  // its hooks reach the slider state
  delete slider_;
}

int TTrackBar::Position() const { return int(SendMessageA(Handle(), TBM_GETPOS, 0, 0)); }

void TTrackBar::SetNativePosition(int position) { SendMessageA(Handle(), TBM_SETPOS, TRUE, position); }

int TTrackBar::Min() const { return int(SendMessageA(Handle(), TBM_GETRANGEMIN, 0, 0)); }
void TTrackBar::SetNativeMin(int min) { SendMessageA(Handle(), TBM_SETRANGEMIN, TRUE, min); }
int TTrackBar::Max() const { return int(SendMessageA(Handle(), TBM_GETRANGEMAX, 0, 0)); }
void TTrackBar::SetNativeMax(int max) { SendMessageA(Handle(), TBM_SETRANGEMAX, TRUE, max); }
int TTrackBar::PageSize() const { return int(SendMessageA(Handle(), TBM_GETPAGESIZE, 0, 0)); }
void TTrackBar::SetPageSize(int size) { SendMessageA(Handle(), TBM_SETPAGESIZE, 0, size); }
int TTrackBar::LineSize() const { return int(SendMessageA(Handle(), TBM_GETLINESIZE, 0, 0)); }
void TTrackBar::SetLineSize(int size) { SendMessageA(Handle(), TBM_SETLINESIZE, 0, size); }

void TTrackBar::ApplyOrientation() {
  LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE) & ~LONG_PTR(TBS_VERT);
  SetWindowLongPtrA(Handle(), GWL_STYLE, orientation_ == trVertical ? style | TBS_VERT : style);
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TTrackBar::ApplyTicks() {
  LONG_PTR style =
      GetWindowLongPtrA(Handle(), GWL_STYLE) & ~LONG_PTR(TBS_NOTICKS | TBS_BOTH | TBS_TOP | TBS_AUTOTICKS);
  if (tickStyle_ == tsNone) {
    style |= TBS_NOTICKS;
  } else {
    style |= tickMarks_ == tmBoth ? TBS_BOTH : tickMarks_ == tmTopLeft ? TBS_TOP : TBS_BOTTOM;
    if (tickStyle_ == tsAuto) style |= TBS_AUTOTICKS;
  }
  SetWindowLongPtrA(Handle(), GWL_STYLE, style);
  SendMessageA(Handle(), TBM_SETTICFREQ, WPARAM(std::max(frequency_, 1)), 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TTrackBar::ApplyFocusPolicy() {
  // Without a tab stop the trackbar still takes the focus when clicked, so
  // its arrow keys work; Tab passes over it.
  TWinControl::ApplyFocusPolicy();
}

void TTrackBar::ApplyThumbLength() { SendMessageA(Handle(), TBM_SETTHUMBLENGTH, WPARAM(thumbLength_), 0); }
