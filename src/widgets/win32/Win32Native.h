// What the Win32 back end's files share: the class library's small types as
// the system's, the fonts, and the hooks by which a control's window reaches
// its TWinControl. Every call is an ANSI (A) function: texts and file names
// are bytes in the ANSI code page, never converted on the way.
#pragma once

#include "widgets/Classes.h"

#include <windows.h>

#include <functional>

COLORREF ToColorRef(TColor color);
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

// The shortcuts of a form's menu; null when none.
class TMainMenu;
HACCEL AcceleratorsOf(const TMainMenu* menu);

// Runs one message as the event loops do: Enter and Esc go to the form's
// buttons, Tab moves the focus, everything else to its window.
void ProcessMessage(MSG& message);
// Makes the common controls and the form's window class known; once.
void InitializeWindowing();
extern const char kFormClass[];
