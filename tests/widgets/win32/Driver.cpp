#include "widgets/Driver.h"

#include "widgets/win32/Win32Native.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>

namespace {
UINT VirtualKey(TKey key) {
  switch (key) {
    case TKey::Left:
      return VK_LEFT;
    case TKey::Right:
      return VK_RIGHT;
    case TKey::Up:
      return VK_UP;
    case TKey::Down:
      return VK_DOWN;
    case TKey::PageUp:
      return VK_PRIOR;
    case TKey::PageDown:
      return VK_NEXT;
    case TKey::Home:
      return VK_HOME;
    case TKey::End:
      return VK_END;
    case TKey::Return:
      return VK_RETURN;
    case TKey::Escape:
      return VK_ESCAPE;
    case TKey::Tab:
      return VK_TAB;
    case TKey::F7:
      return VK_F7;
  }
  // Reached only by a value outside the cases above; no virtual key has the code 0.
  return 0;
}

// A message as the event loop hands it on: through the program's own handling
// (Enter, Esc and Tab on a form), then to the window.
void Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m = {};
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  // What is posted meanwhile waits for the next loop, as after a real input.
  ProcessMessage(m);
}

// Packs X into the low word and Y into the high word, as mouse messages carry client coordinates:
// (10, 20) becomes 0x0014000A. Each coordinate keeps only its low 16 bits.
LPARAM PointParam(TPoint p) { return MAKELPARAM(p.X, p.Y); }

// Messages delivered directly do not change the thread's key state, so code that asks GetKeyState
// for Shift or Ctrl would see them up. The table is written as a whole, hence it is read first to
// keep the other keys. The high bit, 0x80, means down. Each press needs its own release, or the
// key stays down for later input.
void SetKey(UINT key, bool down) {
  BYTE state[256];
  GetKeyboardState(state);
  state[key] = down ? 0x80 : 0;
  SetKeyboardState(state);
}

// Runs the queued actions of Later from the event loop.
std::deque<std::function<void()>> queued;
// One message drains the whole queue: after three calls of Later the first WM_APP may run all
// three actions, and the other two messages find nothing to do.
LRESULT CALLBACK QueueProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    while (!queued.empty()) {
      auto action = std::move(queued.front());
      // Taken out before it runs: an action may open a modal dialog, whose own loop can enter this
      // procedure again and must not meet the same action.
      queued.pop_front();
      action();
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Created once, on first use, by the thread that must later dispatch its messages. A message-only
// window is never shown, yet any loop that dispatches messages serves it, a modal dialog's
// included; a message posted to the thread without a window would get lost there.
HWND QueueWindow() {
  static HWND window = [] {
    WNDCLASSA queue = {};
    queue.lpfnWndProc = QueueProcedure;
    queue.hInstance = GetModuleHandleA(nullptr);
    queue.lpszClassName = "VelmoraTestQueue";
    RegisterClassA(&queue);
    return CreateWindowExA(0, "VelmoraTestQueue", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  }();
  return window;
}

// Actions of the running watchdogs by timer id. An entry goes when its timer fires or its watchdog
// is destroyed, whichever comes first.
std::map<UINT_PTR, std::function<void()>> timers;
void CALLBACK TimerProcedure(HWND, UINT, UINT_PTR id, DWORD) {
  // A Windows timer repeats until it is killed; this makes it fire once.
  KillTimer(nullptr, id);
  const auto found = timers.find(id);
  if (found == timers.end()) return;
  // The action is moved out and its entry erased before the call, so it may destroy its own
  // watchdog or start another without touching an entry in use.
  auto action = std::move(found->second);
  timers.erase(found);
  action();
}

// A client rectangle starts at (0, 0), so right and bottom are the width and height: 75 by 25
// gives (37, 12).
TPoint Middle(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return {int(client.right) / 2, int(client.bottom) / 2};
}
}  // namespace

void StartBackEnd(int&, char**) { InitializeWindowing(); }

void StopBackEnd() {}

void ProcessEvents() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(int(message.wParam));  // for the loop that waits for it
      return;
    }
    ProcessMessage(message);
  }
}

void Later(std::function<void()> action) {
  queued.push_back(std::move(action));
  // The action is in the queue before the message is posted, so the procedure finds it whenever
  // the message arrives.
  PostMessageA(QueueWindow(), WM_APP, 0, 0);
}

struct TWatchdog::TState {
  UINT_PTR id = 0;
};

TWatchdog::TWatchdog(int milliseconds, std::function<void()> action) : state_(std::make_unique<TState>()) {
  // Without a window the system ignores the id passed in and returns a new one, which is why the
  // map is keyed by the result. The entry can be filled afterwards because the timer procedure
  // runs only when messages are dispatched.
  state_->id = SetTimer(nullptr, 0, UINT(milliseconds), TimerProcedure);
  timers[state_->id] = std::move(action);
}

TWatchdog::~TWatchdog() {
  KillTimer(nullptr, state_->id);
  timers.erase(state_->id);
}

// The system gives a disabled window (or one on a disabled form) no mouse
// input.
bool TakesMouse(HWND window) {
  return IsWindowEnabled(window) && IsWindowEnabled(GetAncestor(window, GA_ROOT));
}

void MousePress(TWinControl* control, TPoint at) {
  if (!TakesMouse(control->Handle())) return;
  Deliver(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(at));
}
void MouseMove(TWinControl* control, TPoint at) {
  Deliver(control->Handle(), WM_MOUSEMOVE, MK_LBUTTON, PointParam(at));
}
void MouseRelease(TWinControl* control, TPoint at) {
  if (!TakesMouse(control->Handle())) return;
  Deliver(control->Handle(), WM_LBUTTONUP, 0, PointParam(at));
}
void MouseClick(TWinControl* control, TPoint at) {
  MousePress(control, at);
  MouseRelease(control, at);
}
void MouseClick(TWinControl* control) { MouseClick(control, Middle(control->Handle())); }
void MouseDoubleClick(TWinControl* control, TPoint at) {
  MouseClick(control, at);
  Deliver(control->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(at));
  MouseRelease(control, at);
}

// The last argument is a repeat count of 1 with the other bits clear, which marks a key that was
// up before.
void KeyPress(TWinControl* control, TKey key) { Deliver(control->Handle(), WM_KEYDOWN, VirtualKey(key), 1); }
void KeyRelease(TWinControl* control, TKey key) {
  // Repeat count 1, with bit 30 (the key was down before) and bit 31 (it is being released) set,
  // as in a real WM_KEYUP.
  Deliver(control->Handle(), WM_KEYUP, VirtualKey(key), LPARAM(0xC0000001));
}
void KeyClick(TWinControl* control, TKey key, bool shift) {
  // Shift is set around both messages, since handlers read it from the key state and not from the
  // message.
  if (shift) SetKey(VK_SHIFT, true);
  KeyPress(control, key);
  KeyRelease(control, key);
  if (shift) SetKey(VK_SHIFT, false);
}

namespace {
// The user types into the window in front: when another program of the
// desktop took the activation meanwhile, the form gets it back (and with it
// its focused control) first.
void Activate(TForm* form) {
  if (GetActiveWindow() != form->Handle()) SetActiveWindow(form->Handle());
}
}  // namespace

void KeyClickFocused(TForm* form, TKey key) {
  Activate(form);
  HWND focus = GetFocus();
  // Keys go to the form itself when nothing has the focus or the focus lies in a window outside
  // the form.
  if (focus == nullptr || (focus != form->Handle() && !IsChild(form->Handle(), focus)))
    focus = form->Handle();
  Deliver(focus, WM_KEYDOWN, VirtualKey(key), 1);
  // The focus is asked for again because the key press may have moved it, as Tab does; the release
  // then goes to the new control, as it would from a keyboard.
  Deliver(GetFocus() != nullptr ? GetFocus() : focus, WM_KEYUP, VirtualKey(key), LPARAM(0xC0000001));
}

THandle FocusedHandle(TForm* form) {
  Activate(form);
  const HWND focus = GetFocus();
  // IsChild is false for the form itself, so a focus on the form gives null just as no focus does.
  return focus != nullptr && IsChild(form->Handle(), focus) ? focus : nullptr;
}

void FormMousePress(TForm* form, TPoint at) {
  Deliver(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(at));
}
void FormMouseMove(TForm* form, TPoint at) {
  Deliver(form->Handle(), WM_MOUSEMOVE, MK_LBUTTON, PointParam(at));
}
void FormMouseRelease(TForm* form, TPoint at) { Deliver(form->Handle(), WM_LBUTTONUP, 0, PointParam(at)); }

namespace {
struct TNativeItem {
  HWND window = nullptr;
  HMENU menu = nullptr;  // the drop-down menu holding it, or the bar for a menu
  UINT position = 0;
};

// The item's place in the system's bar (separators count).
TNativeItem NativeItemOf(TMenuItem* item) {
  TMainMenu* menu = nullptr;
  for (TMenuItem* root = item; root != nullptr; root = root->Parent()) {
    if (root->Parent() == nullptr) menu = dynamic_cast<TMainMenu*>(root->Owner());
  }
  if (menu == nullptr || menu->Form() == nullptr) return {};
  const HWND window = menu->Form()->Handle();
  const HMENU bar = GetMenu(window);
  if (bar == nullptr) return {};
  const auto indexIn = [](TMenuItem* parent, TMenuItem* child) {
    for (int i = 0; i < parent->Count(); ++i) {
      if (parent->Items(i) == child) return i;
    }
    return -1;
  };
  TMenuItem* top = item->Parent() == menu->Items ? item : item->Parent();
  const int topIndex = indexIn(menu->Items, top);
  if (top == item) return {window, bar, UINT(topIndex)};
  return {window, GetSubMenu(bar, topIndex), UINT(indexIn(top, item))};
}

// Letters and digits have their character codes as virtual keys, but letters only in upper case:
// 'S' is 0x53, its key, while 's' is 0x73, which is VK_F4.
UINT VirtualKey(char key) {
  if (key == '+') return VK_OEM_PLUS;
  if (key == '-') return VK_OEM_MINUS;
  return UINT(key);
}
}  // namespace

void ChooseMenuItem(TMenuItem* item) {
  const TNativeItem native = NativeItemOf(item);
  if (native.menu == nullptr) return;
  const UINT state = GetMenuState(native.menu, native.position, MF_BYPOSITION);
  // A disabled command ignores the click, as it does for a user. GetMenuState returns all bits set
  // for a position that does not exist, so that case ends here too.
  if (state & (MF_DISABLED | MF_GRAYED)) return;
  // What the system sends when the user clicks the command.
  const UINT id = GetMenuItemID(native.menu, int(native.position));
  // A zero high word marks the command as coming from a menu. The handler has finished when this
  // returns; ProcessEvents then deals with what it posted.
  SendMessageA(native.window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  ProcessEvents();
}

void ShortCutKeyClick(TForm* form, char key, bool shift) {
  Activate(form);
  HWND focus = GetFocus();
  if (focus == nullptr || (focus != form->Handle() && !IsChild(form->Handle(), focus)))
    focus = form->Handle();
  SetKey(VK_CONTROL, true);
  if (shift) SetKey(VK_SHIFT, true);
  Deliver(focus, WM_KEYDOWN, VirtualKey(key), 1);
  Deliver(focus, WM_KEYUP, VirtualKey(key), LPARAM(0xC0000001));
  if (shift) SetKey(VK_SHIFT, false);
  SetKey(VK_CONTROL, false);
  ProcessEvents();
}

TShownMenuItem ShownMenuItem(TMenuItem* item) {
  const TNativeItem native = NativeItemOf(item);
  if (native.menu == nullptr) return {};
  char text[512] = {};
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE | MIIM_STRING;
  info.dwTypeData = text;
  info.cch = sizeof text - 1;
  GetMenuItemInfoA(native.menu, native.position, TRUE, &info);
  const std::string shown = text;
  const size_t tab = shown.find('\t');
  // What a user reads: the blanks that keep the shortcut apart are not seen.
  std::string caption = shown.substr(0, tab);
  if (tab != std::string::npos) caption.erase(caption.find_last_not_of(' ') + 1);
  return {caption, tab == std::string::npos ? std::string() : shown.substr(tab + 1),
          (info.fState & MFS_CHECKED) != 0, !(info.fState & (MFS_DISABLED | MFS_GRAYED))};
}

namespace {

// The drop-down menu being looked for from inside the system's menu loop,
// which calls the thread's message filter for every message it takes.
struct TMenuWatch {
  HMENU bar = nullptr;
  std::string caption;
  int looks = 0;
};
TMenuWatch* menuWatch = nullptr;

LRESULT CALLBACK MenuFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_MENU && menuWatch != nullptr) {
    const HWND popup = FindWindowA("#32768", nullptr);
    const HMENU shown = popup != nullptr ? HMENU(SendMessageA(popup, MN_GETHMENU, 0, 0)) : nullptr;
    for (int i = 0; shown != nullptr && i < GetMenuItemCount(menuWatch->bar); ++i) {
      if (GetSubMenu(menuWatch->bar, i) != shown) continue;
      char text[256] = {};
      GetMenuStringA(menuWatch->bar, UINT(i), text, sizeof text, MF_BYPOSITION);
      menuWatch->caption = text;
    }
    // Closed once seen, or after a while without a drop-down (the bar alone
    // in menu mode), so a failing test ends.
    if (shown != nullptr || ++menuWatch->looks > 200) EndMenu();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

std::string AltKeyOpensMenu(TForm* form, char letter) {
  Activate(form);
  HWND focus = GetFocus();
  if (focus == nullptr || (focus != form->Handle() && !IsChild(form->Handle(), focus)))
    focus = form->Handle();
  TMenuWatch watch;
  watch.bar = GetMenu(form->Handle());
  if (watch.bar == nullptr) return "";
  menuWatch = &watch;
  const HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, MenuFilter, nullptr, GetCurrentThreadId());
  // The menu loop takes a message now and then: a timer keeps them coming.
  const UINT_PTR tick = SetTimer(nullptr, 0, 10, nullptr);
  // Alt held: the letter comes as a system character, and the system's menu
  // loop runs inside its handling.
  Deliver(focus, WM_SYSCHAR, WPARAM(std::tolower(letter)), LPARAM(0x20000001));
  KillTimer(nullptr, tick);
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  menuWatch = nullptr;
  ProcessEvents();
  return watch.caption;
}

std::vector<std::string> ShownMenus(TForm* form) {
  std::vector<std::string> captions;
  const HMENU bar = GetMenu(form->Handle());
  for (int i = 0; bar != nullptr && i < GetMenuItemCount(bar); ++i) {
    char text[256] = {};
    GetMenuStringA(bar, UINT(i), text, sizeof text, MF_BYPOSITION);
    captions.push_back(text);
  }
  return captions;
}

TRect MenuBarBounds(TForm* form) {
  if (GetMenu(form->Handle()) == nullptr) return {};
  MENUBARINFO info = {};
  info.cbSize = sizeof info;
  if (!GetMenuBarInfo(form->Handle(), LONG(OBJID_MENU), 0, &info)) return {};
  // The system's rectangle takes in the line below the bar, which Wine
  // reports one row into the client area.
  TRect bar = ToTRect(info.rcBar);
  // Cuts the bar at the first row of the client area in screen coordinates: with the client area
  // starting at 50, a reported bottom of 51 becomes 50.
  bar.Bottom = std::min(bar.Bottom, ScreenBounds(form).Top);
  return bar;
}

namespace {
// A dialog box of this thread (the common dialogs' class).
BOOL CALLBACK FindDialogBox(HWND window, LPARAM result) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(result) = window;
    // Ends the enumeration, so the first visible dialog box found is the one answered.
    return FALSE;
  }
  return TRUE;
}

HWND OpenDialogBox() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialogBox, reinterpret_cast<LPARAM>(&found));
  return found;
}
}  // namespace

// An empty path cancels the dialog. The closing command is posted, not sent, so that this function
// returns first and the dialog's own loop handles it.
void AnswerFileDialog(const std::string& path) {
  const HWND dialog = OpenDialogBox();
  if (dialog == nullptr) {
    Later([path] { AnswerFileDialog(path); });  // not open yet
    return;
  }
  if (path.empty()) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  // The file name box: a combo box in the Explorer style (cmb13), else an edit (edt1).
  HWND name = GetDlgItem(dialog, 0x47C);
  if (name == nullptr) name = GetDlgItem(dialog, 0x480);
  SetWindowTextA(name, path.c_str());
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

void DropFiles(TForm* form, const std::vector<std::string>& paths) {
  // The system's drop: a DROPFILES header, then each path and a zero, and a
  // zero more.
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& path : paths) size += path.size() + 1;
  // GHND gives movable memory filled with zeros. The zero after each path and the final one are
  // therefore already there, as is the flag that says the drop point is in client coordinates. For
  // "a.txt" and "bc" the text part takes 6 + 3 + 1 = 10 bytes.
  const HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->pt = {form->ClientWidth() / 2, form->ClientHeight() / 2};
  header->fWide = FALSE;
  char* next = reinterpret_cast<char*>(header + 1);
  for (const std::string& path : paths) {
    std::copy(path.begin(), path.end(), next);
    next += path.size() + 1;
  }
  GlobalUnlock(memory);
  SendMessageA(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);  // the window frees it
}

// Takes the path of the close box, so the form can still refuse or ask.
void CloseBox(TForm* form) { SendMessageA(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }

namespace {
// The contents of a memory bitmap as a top-down 24-bit TBitmap.
TBitmap Read(HDC memory, HBITMAP bitmap, int width, int height) {
  TBitmap result(width, height);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks for the top row first. GetDIBits pads each row to four bytes (3 pixels
  // take 12 bytes, not 9) and writes the rows in one block, so ScanLine(0) must be the start of
  // such a block.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  GetDIBits(memory, bitmap, 0, UINT(height), result.ScanLine(0), &info, DIB_RGB_COLORS);
  return result;
}

// The window draws itself into a memory context passed as wParam, so the picture does not depend
// on what covers the window on the screen.
TBitmap Capture(HWND window, UINT message, WPARAM what) {
  RECT client;
  GetClientRect(window, &client);
  const int width = client.right, height = client.bottom;
  const HDC screen = GetDC(window);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  SendMessageA(window, message, reinterpret_cast<WPARAM>(memory), LPARAM(what));
  // GetDIBits needs a bitmap that is not selected into a context, so the old one goes back before
  // Read; DeleteObject needs this as well.
  SelectObject(memory, old);
  TBitmap result = Read(memory, bitmap, width, height);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return result;
}
}  // namespace

TBitmap Grab(TForm* form) {
  ProcessEvents();
  return Capture(form->Handle(), WM_PRINTCLIENT, PRF_CLIENT);
}

bool SaveScreenshot(TForm* form, const std::string& pathWithoutExtension) {
  // The window's client area from the screen, controls included.
  ProcessEvents();
  const HWND window = form->Handle();
  RECT client;
  GetClientRect(window, &client);
  const HDC screen = GetDC(window);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  TBitmap shot = Read(memory, bitmap, client.right, client.bottom);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  try {
    shot.SaveToFile(pathWithoutExtension + ".bmp");
  } catch (...) {
    // A failed save is reported as false and not thrown on to the test.
    return false;
  }
  return true;
}

TRect ItemRect(TWinControl* list, int index) {
  RECT item = {};
  SendMessageA(list->Handle(), LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item));
  return ToTRect(item);
}

TRect ThumbRect(TTrackBar* trackBar) {
  RECT thumb = {};
  SendMessageA(trackBar->Handle(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  return ToTRect(thumb);
}

TRect WindowBounds(TWinControl* control) {
  RECT bounds;
  GetWindowRect(control->Handle(), &bounds);
  // Turns screen coordinates into those of the parent's client area, taking the rectangle as its
  // two corner points. Without a parent they stay screen coordinates.
  MapWindowPoints(nullptr, GetParent(control->Handle()), reinterpret_cast<POINT*>(&bounds), 2);
  return ToTRect(bounds);
}

// As the list gives it in UTF-16 (what it draws), in UTF-8.
std::string ShownText(TListBox* list, int index) {
  const HWND window = list->Handle();
  const LRESULT length = SendMessageW(window, LB_GETTEXTLEN, WPARAM(index), 0);
  if (length == LB_ERR) return {};
  std::wstring text(size_t(length) + 1, L'\0');
  SendMessageW(window, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(std::max(bytes, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::string ShownCaption(TForm* form) {
  const HWND window = form->Handle();
  std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(std::max(bytes, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

bool ShownEnabled(TWinControl* control) { return IsWindowEnabled(control->Handle()) != FALSE; }

bool TakesInput(TForm* form) {
  const HWND window = form->Handle();
  return IsWindowVisible(window) && IsWindowEnabled(window) && GetActiveWindow() == window;
}

int ShownCount(TListBox* list) { return int(SendMessageA(list->Handle(), LB_GETCOUNT, 0, 0)); }

TFrame FrameOf(TForm* form) {
  const LONG_PTR style = GetWindowLongPtrA(form->Handle(), GWL_STYLE);
  const bool icon = SendMessageA(form->Handle(), WM_GETICON, ICON_BIG, 0) != 0 ||
                    GetClassLongPtrA(form->Handle(), GCLP_HICON) != 0;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so it is compared as a whole: a
  // window with only a border would pass a test for non-zero.
  return {(style & WS_CAPTION) == WS_CAPTION, !(style & WS_THICKFRAME),      (style & WS_SYSMENU) != 0,
          (style & WS_MINIMIZEBOX) != 0,      (style & WS_MAXIMIZEBOX) != 0, icon};
}

// The client area in screen coordinates, without title bar, menu or borders; MenuBarBounds relies
// on its top edge.
TRect ScreenBounds(TForm* form) {
  RECT client;
  GetClientRect(form->Handle(), &client);
  MapWindowPoints(form->Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  return ToTRect(client);
}

TRect FrameBounds(TForm* form) {
  RECT outer;
  GetWindowRect(form->Handle(), &outer);
  return ToTRect(outer);
}

std::vector<std::string> ShownDrives(TDriveComboBox* box) {
  std::vector<std::string> texts;
  const int count = int(SendMessageA(box->Handle(), CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // The length leaves out the closing zero, which CB_GETLBTEXT writes too: a text of 2
    // characters needs 3 bytes, and the resize then cuts the string back to 2.
    std::string text(size_t(SendMessageA(box->Handle(), CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, '\0');
    text.resize(
        size_t(SendMessageA(box->Handle(), CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()))));
    texts.push_back(text);
  }
  return texts;
}

bool DrivePictureShown(TDriveComboBox* box, int index) {
  // The entry drawn into a white bitmap, as the box draws it in its list: the
  // picture's columns must not be all of one colour.
  constexpr int width = 60, height = 18;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  DRAWITEMSTRUCT item = {};
  item.CtlType = ODT_COMBOBOX;
  item.itemID = UINT(index);
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = box->Handle();
  item.hDC = memory;
  item.rcItem = {0, 0, width, height};
  // An owner-drawn control has its parent draw the entries, so the request goes there. The state
  // is left at zero: an entry neither selected nor focused.
  SendMessageA(GetParent(box->Handle()), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
  SelectObject(memory, old);
  const TBitmap drawn = Read(memory, bitmap, width, height);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  for (int y = 0; y < height; ++y) {
    // Only columns 2 to 17 are compared with the corner pixel; whatever is drawn from column 18 on
    // does not count as a picture.
    for (int x = 2; x < 18; ++x) {
      if (PixelOf(drawn, x, y) != PixelOf(drawn, 0, 0)) return true;
    }
  }
  return false;
}

TFont ShownFont(TWinControl* control) {
  LOGFONTA font = {};
  const auto handle = reinterpret_cast<HFONT>(SendMessageA(control->Handle(), WM_GETFONT, 0, 0));
  if (handle == nullptr || GetObjectA(handle, sizeof font, &font) == 0) return {"", 0, false, clWindowText};
  // A negative height measures the characters, a positive one the cell; the sign is dropped, so
  // -13 gives 13. WM_GETFONT tells no colour, so clWindowText is filled in.
  return {font.lfFaceName, int(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight), font.lfWeight >= FW_BOLD,
          clWindowText};
}

TRect WorkArea() {
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return ToTRect(work);
}

void MoveForm(TForm* form, int dx, int dy) {
  RECT outer;
  GetWindowRect(form->Handle(), &outer);
  // Only the position changes: size, stacking order and activation stay, so the move does not
  // itself disturb the focus.
  SetWindowPos(form->Handle(), nullptr, outer.left + dx, outer.top + dy, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Counts through a procedure put in front of the form's.
struct TPaintCounter::TState {
  HWND window = nullptr;
  int count = 0;
  TRect area;
};

namespace {
// The counter now in charge of each window. The pointers are not owned; each state belongs to its
// TPaintCounter, whose destructor removes the entry.
std::map<HWND, TPaintCounter::TState*> counters;
// Each window's own procedure, taken once: a counter never chains to itself.
std::map<HWND, WNDPROC> originals;
// Looks at the update region before passing WM_PAINT on, because the form's own painting validates
// it and would leave nothing to test. An empty area counts every paint.
LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto counter = counters.find(window);
  if (counter != counters.end() && message == WM_PAINT) {
    TPaintCounter::TState* state = counter->second;
    // The region itself, not its bounding box: a paint of two boxes does not
    // reach the area between them.
    bool reaches = state->area.Empty();
    if (!reaches) {
      HRGN update = CreateRectRgn(0, 0, 0, 0);
      const RECT area{state->area.Left, state->area.Top, state->area.Right, state->area.Bottom};
      // GetUpdateRgn returns 0 for an error and NULLREGION for nothing to paint, so only a larger
      // value means a usable region. FALSE keeps it from erasing the background.
      reaches = GetUpdateRgn(window, update, FALSE) > NULLREGION && RectInRegion(update, &area);
      DeleteObject(update);
    }
    if (reaches) ++state->count;
  }
  return CallWindowProcA(originals.at(window), window, message, wParam, lParam);
}
}  // namespace

TPaintCounter::TPaintCounter(TForm* form, TRect area) : state_(std::make_unique<TState>()) {
  ProcessEvents();  // earlier paints are not counted
  state_->area = area;
  state_->window = form->Handle();
  // A second counter on the same window takes over from the first, whose count then stands still.
  counters[state_->window] = state_.get();
  const auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(state_->window, GWLP_WNDPROC));
  if (procedure != CountingProcedure) {
    // Stored before the switch, since CountingProcedure looks it up for every message and at()
    // throws when it is absent. Should a handle be reused by a new window, its procedure replaces
    // the old entry here.
    originals[state_->window] = procedure;
    SetWindowLongPtrA(state_->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProcedure));
  }
}

TPaintCounter::~TPaintCounter() {
  // The counting procedure stays (it only passes messages on without a
  // counter): the window may be destroyed meanwhile, or counted again.
  if (counters[state_->window] == state_.get()) counters.erase(state_->window);
}

int TPaintCounter::Count() const { return state_->count; }
