// What the Win32 back end's files share: the class library's small types as
// the system's, the fonts, and the hooks by which a control's window reaches
// its TWinControl. Every call is an ANSI (A) function: texts and file names
// are bytes in the ANSI code page (UTF-8, as the manifest asks, on Windows 10
// 1903 and later), never converted on the way; except where GDI draws or
// measures text: its A functions read the font's character set, not the
// process's code page, so the text goes there as UTF-16 (Widened).
#pragma once

#include "widgets/Classes.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

COLORREF ToColorRef(TColor color);
// text, bytes in the ANSI code page, as UTF-16.
std::wstring Widened(std::string_view text);
// GDI's text calls on Widened(text): drawn in area with format (DT_*), and
// measured.
int DrawTextBytes(HDC dc, std::string_view text, RECT& area, UINT format);
SIZE TextSizeOf(HDC dc, std::string_view text);
// One font object per face, height and weight, kept for the whole run.
HFONT FontHandle(const TFont& font);
HICON IconHandle(const TIcon& icon);
inline RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }
inline TRect ToTRect(const RECT& r) { return TRect{int(r.left), int(r.top), int(r.right), int(r.bottom)}; }

// A control's hooks, kept per window.
struct TWindowHooks {
  // The control's own messages before the system's procedure sees them;
  // returns true when it handled one (result set).
  std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> own;
  // The notifications the control sends its form (WM_COMMAND, WM_HSCROLL,
  // WM_DRAWITEM, WM_MEASUREITEM), handed back to the control.
  std::function<LRESULT(UINT, WPARAM, LPARAM)> notify;
  // The form was shown (the control's first showing reads what it lists).
  std::function<void()> shown;
  WNDPROC original = nullptr;
  // Added to the control's height when it is placed: a combo box's window
  // holds its drop-down list too.
  int dropHeight = 0;
  // The width the control's text needs on the screen, if it has one: away
  // from 96 DPI text does not grow exactly with the scale, so the window is
  // widened to it rather than cutting the text.
  std::function<int()> textWidth;
};

// Creates a standard control as a child of the form's window (or of a hidden
// window while it has no form), with its hooks.
HWND CreateControl(const char* className, DWORD style, HWND parent);
TWindowHooks* HooksOf(HWND window);
// Routes the control's own messages through hooks.own.
void Subclass(HWND window);
// Forgets the hooks and destroys the window.
void DestroyControl(HWND window);
// The window that parks controls created without a form.
HWND ParkingWindow();

// The layout is designed at 96 dots per inch. The program is DPI-aware (its
// manifest says so, and the windowing set-up asks for it too), so the system
// does not stretch its windows: bounds and font heights are scaled by the
// system DPI here, where they reach a native window, and sizes read back are
// scaled down again. Rounded per edge, so that adjacent edges stay adjacent.
int ScreenDpi();
int Scaled(int designed);
int Unscaled(int native);
RECT Scaled(const TRect& designed);
// The smallest designed rectangle whose scaled form covers native.
TRect UnscaledCovering(const RECT& native);
// Picture pixels are drawn at a whole zoom, so that none is smeared: the
// integer nearest the scale among those that still fit the scaled box (1 at
// 96 and 144 DPI, 2 at 192).
int PictureZoom();

// The shortcuts of a form's menu; null when none.
class TMainMenu;
HACCEL AcceleratorsOf(const TMainMenu* menu);

// Runs one message as the event loops do: Enter and Esc go to the form's
// buttons, Tab moves the focus, everything else to its window.
void ProcessMessage(MSG& message);
// Makes the common controls and the form's window class known; once.
void InitializeWindowing();
extern const char kFormClass[];
