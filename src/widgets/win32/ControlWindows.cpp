// The windows of the controls: made as children of their form (or of a
// parking window), each with its hooks, subclassed to reach them; and the
// one-time set-up of the common controls.
#include "widgets/win32/Win32Native.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace {
std::unordered_map<HWND, std::unique_ptr<TWindowHooks>>& AllHooks() {
  static std::unordered_map<HWND, std::unique_ptr<TWindowHooks>> hooks;
  return hooks;
}

LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowHooks* hooks = HooksOf(window);
  if (hooks == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = 0;
  if (hooks->own && hooks->own(message, wParam, lParam, result)) return result;
  return CallWindowProcA(hooks->original, window, message, wParam, lParam);
}
}  // namespace

const char kFormClass[] = "VelmoraForm";

std::wstring Widened(std::string_view text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), length);
  return wide;
}

int DrawTextBytes(HDC dc, std::string_view text, RECT& area, UINT format) {
  const std::wstring wide = Widened(text);
  return DrawTextW(dc, wide.data(), int(wide.size()), &area, format);
}

SIZE TextSizeOf(HDC dc, std::string_view text) {
  const std::wstring wide = Widened(text);
  SIZE size = {};
  GetTextExtentPoint32W(dc, wide.data(), int(wide.size()), &size);
  return size;
}

void InitializeWindowing() {
  static const bool done = [] {
    // As the manifest declares; also for programs without it (the tests).
    SetProcessDPIAware();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    return true;
  }();
  (void)done;
}

int ScreenDpi() {
  static const int dpi = [] {
    InitializeWindowing();
    const HDC screen = GetDC(nullptr);
    const int found = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return found > 0 ? found : 96;
  }();
  return dpi;
}

int Scaled(int designed) { return MulDiv(designed, ScreenDpi(), 96); }

int Unscaled(int native) { return MulDiv(native, 96, ScreenDpi()); }

RECT Scaled(const TRect& designed) {
  return RECT{Scaled(designed.Left), Scaled(designed.Top), Scaled(designed.Right), Scaled(designed.Bottom)};
}

TRect UnscaledCovering(const RECT& native) {
  const int dpi = ScreenDpi();
  // Down for the top-left edges, up for the bottom-right ones.
  const auto down = [dpi](LONG v) { return int((int64_t(v) * 96 - (v < 0 ? dpi - 1 : 0)) / dpi); };
  const auto up = [dpi](LONG v) { return int((int64_t(v) * 96 + (v > 0 ? dpi - 1 : 0)) / dpi); };
  return TRect{down(native.left), down(native.top), up(native.right), up(native.bottom)};
}

int PictureZoom() { return std::max(1, ScreenDpi() / 96); }

HWND ParkingWindow() {
  static HWND parking = [] {
    InitializeWindowing();
    return CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
  }();
  return parking;
}

HWND CreateControl(const char* className, DWORD style, HWND parent) {
  InitializeWindowing();
  static int nextId = 1000;  // above IDOK and IDCANCEL, which the system sends of its own
  const HWND window = CreateWindowExA(0, className, "", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0,
                                      parent != nullptr ? parent : ParkingWindow(),
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)),
                                      GetModuleHandleA(nullptr), nullptr);
  if (window != nullptr) AllHooks()[window] = std::make_unique<TWindowHooks>();
  return window;
}

TWindowHooks* HooksOf(HWND window) {
  const auto found = AllHooks().find(window);
  return found == AllHooks().end() ? nullptr : found->second.get();
}

void Subclass(HWND window) {
  TWindowHooks* hooks = HooksOf(window);
  if (hooks == nullptr || hooks->original != nullptr) return;
  hooks->original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
}

void DestroyControl(HWND window) {
  if (window == nullptr || !IsWindow(window)) return;
  TWindowHooks* hooks = HooksOf(window);
  if (hooks != nullptr && hooks->original != nullptr) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hooks->original));
  }
  AllHooks().erase(window);
  DestroyWindow(window);
}
