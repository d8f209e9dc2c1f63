#include "widgets/Forms.h"

#include "widgets/Controls.h"
#include "widgets/Dispatch.h"
#include "widgets/ErrorBox.h"
#include "widgets/Menus.h"
#include "widgets/Native.h"
#include "widgets/StdCtrls.h"
#include "widgets/win32/Win32Native.h"

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
HICON defaultIcon = nullptr;  // the program's, for forms without one of their own
}

// The form's window: a top-level window of the program's own class, whose
// client area the form paints (background and graphic controls) through a
// memory bitmap, so every paint shows in one step.
class TFormWindow {
 public:
  explicit TFormWindow(TForm& form) : form_(form) {}
  ~TFormWindow() { form_.window_ = nullptr; }

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static TFormWindow* Of(HWND window);
  static void Process(MSG& message);

  TForm& form_;
  HWND window = nullptr;
  HWND lastFocus = nullptr;  // given back when the window is activated again
  // While the form is shown modally: its owner, and whether it was disabled
  // for that (it is enabled again after).
  HWND modalOwner = nullptr;
  bool ownerDisabled = false;

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
};

class TModalLoop {};

// Windows needs no application object of its own: the class and the common
// controls are registered once.
class TNativeApplication {
 public:
  TNativeApplication() { InitializeWindowing(); }
};

namespace {
// The client point of a mouse message (signed: a captured mouse may be left
// of or above the window).
TPoint PointOf(LPARAM lParam) {
  return {Unscaled(int(short(LOWORD(lParam)))), Unscaled(int(short(HIWORD(lParam))))};
}

RECT ClientRectOf(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return client;
}

ATOM FormClass() {
  static const ATOM atom = [] {
    InitializeWindowing();
    WNDCLASSEXA form = {};
    form.cbSize = sizeof form;
    form.style = CS_DBLCLKS;
    form.lpfnWndProc = TFormWindow::Procedure;
    form.hInstance = GetModuleHandleA(nullptr);
    form.hIcon = LoadIconA(form.hInstance, "MAINICON");
    form.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    form.lpszClassName = kFormClass;
    return RegisterClassExA(&form);
  }();
  return atom;
}
}  // namespace

TFormWindow* TFormWindow::Of(HWND window) {
  if (window == nullptr || GetClassLongPtrA(window, GCW_ATOM) != FormClass()) return nullptr;
  return reinterpret_cast<TFormWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK TFormWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TFormWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->window = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  TFormWindow* self = reinterpret_cast<TFormWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT TFormWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = nullptr;
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills the whole area itself
    case WM_PRINTCLIENT: {
      // The client area into the given context (what a screenshot of the
      // window asks for).
      TCanvas canvas(reinterpret_cast<HDC>(wParam));
      form_.PaintClient(canvas, UnscaledCovering(ClientRectOf(window)));
      return 0;
    }
    case WM_CLOSE:
      if (form_.CloseRequested()) ShowWindow(window, SW_HIDE);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window, focus)) lastFocus = focus;
      } else if (lastFocus != nullptr && IsWindow(lastFocus) && IsChild(window, lastFocus)) {
        SetFocus(lastFocus);
        return 0;
      }
      break;
    case WM_COMMAND:
      // A command of the menu bar (0) or of its accelerators (1).
      if (lParam == 0 && HIWORD(wParam) <= 1) {
        if (form_.menu_ != nullptr) form_.menu_->CommandChosen(int(LOWORD(wParam)));
        return 0;
      }
      control = reinterpret_cast<HWND>(lParam);
      break;
    case WM_LBUTTONDOWN:
      SetCapture(window);
      form_.MouseInput(TForm::TMouseAction::Down, PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (wParam & MK_LBUTTON) form_.MouseInput(TForm::TMouseAction::Move, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == window) ReleaseCapture();
      form_.MouseInput(TForm::TMouseAction::Up, PointOf(lParam));
      return 0;
    case WM_DROPFILES: {
      const HDROP drop = reinterpret_cast<HDROP>(wParam);
      std::vector<std::string> paths;
      const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
        DragQueryFileA(drop, i, path.data(), UINT(path.size() + 1));
        paths.push_back(std::move(path));
      }
      DragFinish(drop);
      form_.FilesDropped(paths);
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      control = reinterpret_cast<HWND>(lParam);
      break;
    case WM_DRAWITEM:
      control = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
      break;
    case WM_MEASUREITEM:
      control = GetDlgItem(window, int(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlID));
      break;
    default:
      break;
  }
  if (control != nullptr) {
    TWindowHooks* hooks = HooksOf(control);
    if (hooks != nullptr && hooks->notify) return hooks->notify(message, wParam, lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void TFormWindow::Paint() {
  PAINTSTRUCT paint;
  const HDC screen = BeginPaint(window, &paint);
  const RECT& area = paint.rcPaint;
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width > 0 && height > 0) {
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    SetViewportOrgEx(memory, -area.left, -area.top, nullptr);
    {
      TCanvas canvas(memory);
      form_.PaintClient(canvas, UnscaledCovering(area));
    }
    BitBlt(screen, area.left, area.top, width, height, memory, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  EndPaint(window, &paint);
}

void TFormWindow::Process(MSG& message) {
  const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  TFormWindow* form = Of(root);
  // The menu's shortcuts, whichever control has the focus.
  if (form != nullptr && message.message == WM_KEYDOWN) {
    const HACCEL accelerators = AcceleratorsOf(form->form_.menu_);
    if (accelerators != nullptr && TranslateAcceleratorA(root, accelerators, &message)) return;
  }
  if (form != nullptr && message.message == WM_KEYDOWN &&
      (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE) && !(GetKeyState(VK_CONTROL) & 0x8000) &&
      !(GetKeyState(VK_MENU) & 0x8000)) {
    if (form->form_.DialogKey(message.wParam == VK_RETURN, GetFocus())) return;
  }
  // Tab and Shift+Tab move the focus through the controls with a tab stop.
  if (form != nullptr && message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
      IsDialogMessageA(root, &message)) {
    return;
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void ProcessMessage(MSG& message) { TFormWindow::Process(message); }

// --- TForm

TForm::TForm(TComponent* owner) : TComponent(owner), window_(new TFormWindow(*this)) {
  CreateWindowExA(0, MAKEINTATOM(FormClass()), "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                  CW_USEDEFAULT, Scaled(640), Scaled(480), nullptr, nullptr, GetModuleHandleA(nullptr),
                  window_);
  DragAcceptFiles(window_->window, TRUE);
  UpdateWindowFlags();
}

void TForm::DestroyNativeWindow() {
  if (window_ != nullptr) {
    const HWND window = window_->window;
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    delete window_;
    DestroyWindow(window);
  }
}

THandle TForm::Handle() const { return window_ != nullptr ? window_->window : nullptr; }

void TForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  // In UTF-16: a saved file's name at the caption's end is shown as its
  // characters whatever the system's code page.
  SetWindowTextW(Handle(), Widened(caption).c_str());
}

namespace {
RECT ClientRect(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return client;
}

// Sizes the window so that its client area is width x height.
void SetClientSize(HWND window, int width, int height) {
  RECT outer = {0, 0, width, height};
  AdjustWindowRectEx(&outer, DWORD(GetWindowLongPtrA(window, GWL_STYLE)), GetMenu(window) != nullptr,
                     DWORD(GetWindowLongPtrA(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}
}  // namespace

int TForm::ClientWidth() const { return Unscaled(int(ClientRect(Handle()).right)); }
int TForm::ClientHeight() const { return Unscaled(int(ClientRect(Handle()).bottom)); }
void TForm::SetClientWidth(int width) {
  SetClientSize(Handle(), Scaled(width), int(ClientRect(Handle()).bottom));
}
void TForm::SetClientHeight(int height) {
  SetClientSize(Handle(), int(ClientRect(Handle()).right), Scaled(height));
}

void TForm::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  UpdateWindowFlags();
}

void TForm::UpdateWindowFlags() {
  const HWND window = Handle();
  const RECT client = ClientRect(window);
  DWORD style = WS_CLIPCHILDREN | (IsWindowVisible(window) ? WS_VISIBLE : 0);
  DWORD extended = 0;
  switch (borderStyle_) {
    case bsNone:
      style |= WS_POPUP;
      break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION;
      extended |= WS_EX_DLGMODALFRAME;
      break;
    case bsSingle:
      style |= WS_OVERLAPPED | WS_CAPTION;
      break;
    case bsSizeable:
      style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
      break;
  }
  if (borderStyle_ != bsNone && (borderIcons_ & biSystemMenu)) {
    style |= WS_SYSMENU;
    // A dialog frame carries only the close box.
    if (borderStyle_ != bsDialog) {
      if (borderIcons_ & biMinimize) style |= WS_MINIMIZEBOX;
      if (borderIcons_ & biMaximize) style |= WS_MAXIMIZEBOX;
    }
  }
  SetWindowLongPtrA(window, GWL_STYLE, LONG_PTR(style));
  SetWindowLongPtrA(window, GWL_EXSTYLE, LONG_PTR(extended));
  SetClientSize(window, int(client.right), int(client.bottom));
}

// Owned by the owner's window, the form's stays above it.
void TForm::SetNativeOwner(TForm& owner) {
  SetWindowLongPtrA(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner.Handle()));
}

void TForm::SetColor(TColor color) {
  color_ = color;
  Invalidate();
}

void TForm::SetIcon(const TIcon& icon) {
  const HICON handle = IconHandle(icon);
  SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(handle));
  SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(handle));
}

void TForm::Show() {
  const HWND window = Handle();
  const bool first = !shownBefore_;
  if (first) {
    shownBefore_ = true;
    // On the work area of the monitor it is on (centred there when asked):
    // a window larger than the area keeps its title bar and menu on it, and
    // its left edge.
    RECT outer = {};
    GetWindowRect(window, &outer);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    RECT work = {};
    if (GetMonitorInfoA(MonitorFromRect(&outer, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
      work = monitor.rcWork;
    } else {
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    }
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    int left = outer.left, top = outer.top;
    if (position_ == poScreenCenter) {
      left = work.left + (work.right - work.left - width) / 2;
      top = work.top + (work.bottom - work.top - height) / 2;
    }
    left = std::max(int(work.left), std::min(left, int(work.right) - width));
    top = std::max(int(work.top), std::min(top, int(work.bottom) - height));
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (defaultIcon != nullptr && SendMessageA(window, WM_GETICON, ICON_BIG, 0) == 0) {
      SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(defaultIcon));
      SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(defaultIcon));
    }
  }
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  // Active for this thread at once, whatever the system does with the
  // foreground meanwhile: the focus below needs it.
  SetActiveWindow(window);
  // The first control in keyboard order takes the focus, as it does when
  // the window is activated.
  if (first) {
    if (const HWND next = GetNextDlgTabItem(window, nullptr, FALSE)) SetFocus(next);
  }
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* control = dynamic_cast<TWinControl*>(Components(i))) {
      TWindowHooks* hooks = HooksOf(control->Handle());
      if (hooks != nullptr && hooks->shown) hooks->shown();
    }
  }
  UpdateWindow(window);
}

void TForm::Hide() { ShowWindow(Handle(), SW_HIDE); }

bool TForm::Visible() const { return IsWindowVisible(Handle()) != FALSE; }

void TForm::Close() { SendMessageA(Handle(), WM_CLOSE, 0, 0); }

void TForm::BeginModal() {
  // The owner (the main window) takes no input while the dialog is up.
  const HWND owner = GetWindow(Handle(), GW_OWNER);
  window_->modalOwner = owner;
  window_->ownerDisabled = owner != nullptr && IsWindowEnabled(owner);
  if (window_->ownerDisabled) EnableWindow(owner, FALSE);
}

void TForm::RunModalLoop() {
  TModalLoop loop;
  modalLoop_ = &loop;
  MSG message;
  while (modalResult_ == mrNone) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(int(message.wParam));  // for the outer loop
      modalResult_ = mrCancel;
      break;
    }
    if (got == -1) break;
    ProcessMessage(message);
  }
  modalLoop_ = nullptr;
}

void TForm::QuitModalLoop() { PostMessageA(Handle(), WM_NULL, 0, 0); }  // wakes the loop

void TForm::EndModal() {
  const HWND owner = window_->modalOwner;
  // The owner first, so that it, not another program, becomes active.
  if (window_->ownerDisabled) EnableWindow(owner, TRUE);
  ShowWindow(Handle(), SW_HIDE);
  if (owner != nullptr) SetActiveWindow(owner);
  window_->modalOwner = nullptr;
  window_->ownerDisabled = false;
}

void TForm::RepaintWindow() { RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

void TForm::InvalidateWindow() { InvalidateRect(Handle(), nullptr, FALSE); }

// The window's invalid region is what graphic controls asked for: painted now.
void TForm::Update() {
  if (window_ != nullptr) {
    UpdateWindow(Handle());
  }
}

void TForm::InvalidateArea(const TRect& area) {
  if (window_ != nullptr && !area.Empty()) {
    const RECT rect = Scaled(area);
    InvalidateRect(window_->window, &rect, FALSE);
  }
}

// The menu's native part puts its bar on the window itself.
void TForm::SetNativeMenu(TMainMenu*) {}

// --- TApplication

TApplication::TApplication(int&, char**)
    : TComponent(nullptr), native_(std::make_unique<TNativeApplication>()) {
  SetApplicationTitle(ApplicationTitleFor(ExecutablePath()));
  Application = this;
}

TApplication::~TApplication() {
  DestroyComponents();  // the forms, newest first
  if (Application == this) {
    Application = nullptr;
    SetApplicationTitle("");
  }
}

void TApplication::SetIcon(const TIcon& icon) { defaultIcon = IconHandle(icon); }

void TApplication::RunEventLoop() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    ProcessMessage(message);
  }
}

void TApplication::QuitEventLoop() { PostQuitMessage(0); }
