// The windows of the controls: made as children of their form (or of a
// parking window), each with its hooks, subclassed to reach them; and the
// one-time set-up of the common controls.
#include "widgets/win32/Win32Native.h"

#include <commctrl.h>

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

void InitializeWindowing() {
  static const bool done = [] {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    return true;
  }();
  (void)done;
}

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
