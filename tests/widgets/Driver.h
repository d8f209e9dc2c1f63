// The GUI tests' hands and eyes: input as a user gives it and what the
// windows show, one implementation per widget back end (Qt: QTest on the
// offscreen platform; Win32: window messages through the program's own
// message handling, under Wine). The test bodies use only this, so the same
// tests run on both.
//
// Points are in the control's client area (a list's entries area, without
// its frame).
#pragma once

#include "picture/TBitmap.h"
#include "widgets/FileCtrl.h"
#include "widgets/Widgets.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

enum class TKey { Left, Right, Up, Down, PageUp, PageDown, Home, End, Return, Escape, Tab, F7 };

// Handles every waiting event.
void ProcessEvents();
// Runs action from the event loop that runs next (a modal loop too).
void Later(std::function<void()> action);

// Runs action after milliseconds, from the event loop, unless it is gone first.
class TWatchdog {
 public:
  TWatchdog(int milliseconds, std::function<void()> action);
  ~TWatchdog();
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;

  struct TState;

 private:
  std::unique_ptr<TState> state_;
};

void MouseClick(TWinControl* control, TPoint at);
void MouseClick(TWinControl* control);  // in its middle
void MouseDoubleClick(TWinControl* control, TPoint at);
void MousePress(TWinControl* control, TPoint at);
void MouseMove(TWinControl* control, TPoint at);
void MouseRelease(TWinControl* control, TPoint at);

// The key to control, pressed and let go (with Shift held when shift).
void KeyClick(TWinControl* control, TKey key, bool shift = false);
void KeyPress(TWinControl* control, TKey key);
void KeyRelease(TWinControl* control, TKey key);
// The key to whatever has the keyboard focus on form.
void KeyClickFocused(TForm* form, TKey key);
// The window with the keyboard focus on form; null when none.
THandle FocusedHandle(TForm* form);

// The left button on a form's client area (graphic controls take it there).
void FormMousePress(TForm* form, TPoint at);
void FormMouseMove(TForm* form, TPoint at);  // with the button held
void FormMouseRelease(TForm* form, TPoint at);

// Menus: the command chosen from its drop-down menu as a click on it does
// (nothing when the system shows it disabled); Ctrl and key (a letter, a
// digit, '+' or '-') typed into the form's focused control.
void ChooseMenuItem(TMenuItem* item);
// With shift, Shift is held too ('+' with Shift: Ctrl++ as a US keyboard
// types it, Ctrl+Shift+=).
void ShortCutKeyClick(TForm* form, char key, bool shift = false);
// What the system's menu shows of an item of the bar's menus.
struct TShownMenuItem {
  std::string caption;
  std::string shortCut;  // as the menu shows it beside the caption ("Ctrl+O")
  bool checked = false;
  bool enabled = false;
};
TShownMenuItem ShownMenuItem(TMenuItem* item);
// Alt and letter typed into the form's focused control, as a keyboard user
// opens a menu: returns the caption (as shown) of the drop-down menu that
// opened, and closes it again; empty when none opened.
std::string AltKeyOpensMenu(TForm* form, char letter);
// The menus' captions on the bar, as shown.
std::vector<std::string> ShownMenus(TForm* form);
// The bar on the screen; empty when the form has none.
TRect MenuBarBounds(TForm* form);

// Answers the system's file-open dialog that is open now (TOpenDialog's
// Execute): path typed in and OK, or Cancel for an empty path. Run it through
// Later before the dialog opens.
void AnswerFileDialog(const std::string& path);

// Files or folders dropped on the form's client area.
void DropFiles(TForm* form, const std::vector<std::string>& paths);

// Whether a click or a key of the user would reach form now: it is shown,
// enabled, the active window and no other modal window blocks it.
bool TakesInput(TForm* form);
// TakesInput once the events of the activation have come (under Wine the
// system hands the activation over asynchronously, later on a loaded machine):
// events processed until it holds, for a few seconds at most.
inline bool TakesInputSoon(TForm* form) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!TakesInput(form)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The close box of the form's frame.
void CloseBox(TForm* form);

// The form's client area as its own paint draws it (background and graphic
// controls), as a bitmap of its size.
TBitmap Grab(TForm* form);
inline unsigned PixelOf(const TBitmap& bitmap, int x, int y) {
  if (bitmap.PixelFormat() == TPixelFormat::pf8bit) return bitmap.ScanLine(y)[x] * 0x010101u;  // gray
  const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
}
constexpr unsigned Rgb(unsigned r, unsigned g, unsigned b) { return r << 16 | g << 8 | b; }
// Saves the whole window as the user sees it (controls included) as a picture
// beside the test; false when it could not.
bool SaveScreenshot(TForm* form, const std::string& pathWithoutExtension);

// An entry's rectangle in a TListBox or TDirectoryListBox.
TRect ItemRect(TWinControl* list, int index);
// The trackbar's thumb.
TRect ThumbRect(TTrackBar* trackBar);
// Whether the control's window is enabled, as the system shows it.
bool ShownEnabled(TWinControl* control);
// The control's window as placed on its form.
TRect WindowBounds(TWinControl* control);
// A list box entry's text as the screen shows it (decoded, on Qt), and how
// many entries the system's list holds.
std::string ShownText(TListBox* list, int index);
// The form's title as the frame shows it (read back in UTF-16 on Win32).
std::string ShownCaption(TForm* form);
int ShownCount(TListBox* list);
// The drive box's entries as it shows them, and whether entry index is drawn
// with a picture before its text.
std::vector<std::string> ShownDrives(TDriveComboBox* box);
bool DrivePictureShown(TDriveComboBox* box, int index);
// The font the control's window draws with: face, pixel height, bold.
TFont ShownFont(TWinControl* control);

// What the frame of a form offers.
struct TFrame {
  bool caption = false;
  bool fixedSize = false;
  bool closeBox = false;
  bool minimizeBox = false;
  bool maximizeBox = false;
  bool icon = false;
};
TFrame FrameOf(TForm* form);
// The form's client area on the screen, its whole window with the frame, and
// the screen's work area.
TRect ScreenBounds(TForm* form);
TRect FrameBounds(TForm* form);
TRect WorkArea();
// Moves the form by dx, dy on the screen, as a drag of its caption does.
void MoveForm(TForm* form, int dx, int dy);

// Counts the paints of a form's window while alive; with an area, only those
// that reach it.
class TPaintCounter {
 public:
  explicit TPaintCounter(TForm* form, TRect area = {});
  ~TPaintCounter();
  TPaintCounter(const TPaintCounter&) = delete;
  TPaintCounter& operator=(const TPaintCounter&) = delete;
  int Count() const;

  struct TState;

 private:
  std::unique_ptr<TState> state_;
};

// One application object of the back end for the whole test program, made
// before the first test (Qt needs it before any widget).
void StartBackEnd(int& argc, char** argv);
// Ends it again, after the last test (Qt's before the program's statics go).
void StopBackEnd();
