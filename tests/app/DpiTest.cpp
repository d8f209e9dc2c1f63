// The main window and the chooser at the screen's DPI. CTest runs this at the
// prefix's 96 DPI and once more at 144 (dpi.sh sets Wine's LogPixels; it
// names the DPI it set in VELMORA_EXPECT_DPI). Whatever the DPI: every
// control's window is its designed bounds scaled and lies inside the client
// area, every caption fits its control in the control's own font, and the
// four boxes show all 256 x 192 of their picture pixels, each a whole zoom.
#include "MainWindowFixture.h"

#include "widgets/win32/Win32Native.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
int SystemDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

int ScaleBy(int designed, int dpi) { return MulDiv(designed, dpi, 96); }

SIZE TextSize(HFONT font, const std::string& text) {
  const HDC screen = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(screen, font);
  const SIZE size = TextSizeOf(screen, text);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return size;
}

int Ascent(HFONT font) {
  const HDC screen = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(screen, &metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return int(metrics.tmAscent);
}

RECT InClient(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Every control of form: placed where its bounds say, scaled, inside the
// client area; a button's or check box's caption fits inside it, a label's
// inside its bounds.
void ExpectNothingClipped(TForm* form, int dpi) {
  RECT client;
  GetClientRect(form->Handle(), &client);
  for (int i = 0; i < form->ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(form->Components(i));
    if (control == nullptr || !control->Visible()) continue;
    const TRect b = control->BoundsRect();
    const RECT want = {ScaleBy(b.Left, dpi), ScaleBy(b.Top, dpi), ScaleBy(b.Right, dpi),
                       ScaleBy(b.Bottom, dpi)};
    SCOPED_TRACE("component " + std::to_string(i) + " of its form");
    EXPECT_GE(want.left, 0);
    EXPECT_GE(want.top, 0);
    EXPECT_LE(want.right, client.right);
    EXPECT_LE(want.bottom, client.bottom);
    std::string caption;
    HFONT font = FontHandle(control->Font());
    int room = int(want.right - want.left);
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
      const RECT shown = InClient(win->Handle());
      EXPECT_EQ(shown.left, want.left);
      EXPECT_EQ(shown.top, want.top);
      // A check box may be wider, to fit its caption.
      if (dynamic_cast<TCheckBox*>(control) == nullptr) {
        EXPECT_EQ(shown.right, want.right);
      }
      EXPECT_LE(shown.right, client.right);
      if (dynamic_cast<TDriveComboBox*>(control) == nullptr) {
        EXPECT_EQ(shown.bottom, want.bottom);
      }
      font = reinterpret_cast<HFONT>(SendMessageA(win->Handle(), WM_GETFONT, 0, 0));
      if (auto* button = dynamic_cast<TButton*>(control)) {
        caption = button->Caption();
        room -= 2 * 3;  // the button's edges
      } else if (auto* check = dynamic_cast<TCheckBox*>(control)) {
        caption = check->Caption();
        room -= GetSystemMetrics(SM_CXMENUCHECK) + ScaleBy(4, dpi);  // the box and its gap
      }
      room = std::max(room, int(shown.right - shown.left) - (int(want.right - want.left) - room));
    } else if (auto* label = dynamic_cast<TLabel*>(control)) {
      caption = label->Caption();
    }
    if (caption.empty()) continue;
    const SIZE text = TextSize(font, caption);
    EXPECT_LE(text.cx, room) << '"' << caption << '"';
    // The shipped captions have no descenders: what sits on the baseline fits.
    EXPECT_LE(Ascent(font), int(want.bottom - want.top)) << '"' << caption << '"';
  }
}
}  // namespace

using TDpiTest = TMainWindowTest;

TEST_F(TDpiTest, TheLayoutIsScaledByTheSystemDpiAndNothingIsClipped) {
  const int dpi = SystemDpi();
  if (const char* expected = std::getenv("VELMORA_EXPECT_DPI")) {
    ASSERT_EQ(dpi, std::atoi(expected)) << "the system did not take the DPI";
  }
  Write("a.bmp", Pattern(300, 200));
  Start();
  Show();
  ASSERT_EQ(ScreenDpi(), dpi);
  // The client area is the designed one scaled; the form reports it designed.
  RECT client;
  GetClientRect(Form1->Handle(), &client);
  EXPECT_EQ(client.right, ScaleBy(888, dpi));
  EXPECT_EQ(client.bottom, ScaleBy(643, dpi));
  EXPECT_EQ(Form1->ClientWidth(), 888);
  EXPECT_EQ(Form1->ClientHeight(), 643);
  // The fonts are the designed heights scaled.
  TEXTMETRICA metrics = {};
  {
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, FontHandle(Form1->Files->Font()));
    GetTextMetricsA(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
  }
  EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, ScaleBy(13, dpi));
  ExpectNothingClipped(Form1, dpi);
  ExpectNothingClipped(Form2, dpi);
  Application->CreateForm(Form3);
  ExpectNothingClipped(Form3, dpi);

  // The window lies on the work area: whole where it fits, else with its
  // title bar, menu and left edge on it.
  const TRect work = WorkArea(), frame = FrameBounds(Form1);
  SCOPED_TRACE("work area " + std::to_string(work.Right - work.Left) + " x " +
               std::to_string(work.Bottom - work.Top));
  EXPECT_GE(frame.Left, work.Left);
  EXPECT_GE(frame.Top, work.Top);
  if (frame.Right - frame.Left <= work.Right - work.Left) {
    EXPECT_LE(frame.Right, work.Right);
  }
  if (frame.Bottom - frame.Top <= work.Bottom - work.Top) {
    EXPECT_LE(frame.Bottom, work.Bottom);
  }

  // Every picture pixel of the four boxes, each a zoom x zoom square, centred
  // in the box's scaled area.
  const int zoom = dpi / 96 > 0 ? dpi / 96 : 1;
  const TBitmap shot = Grab(Form1);
  for (TImage* image : {Form1->Original, Form1->Gray, Form1->ZX, Form1->ZX2}) {
    const TBitmap& picture = Bitmap(image);
    // The box shows the picture's top-left 256 x 192.
    const int w = std::min(picture.Width(), image->Width()), h = std::min(picture.Height(), image->Height());
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 192);
    const int left = ScaleBy(image->Left(), dpi), top = ScaleBy(image->Top(), dpi);
    const int width = ScaleBy(image->Left() + w, dpi) - left, height = ScaleBy(image->Top() + h, dpi) - top;
    ASSERT_LE(w * zoom, width);
    ASSERT_LE(h * zoom, height);
    const int x0 = left + (width - w * zoom) / 2, y0 = top + (height - h * zoom) / 2;
    int wrong = 0;
    for (int y = 0; y < h * zoom; ++y) {
      for (int x = 0; x < w * zoom; ++x) {
        wrong += PixelOf(shot, x0 + x, y0 + y) != PixelOf(picture, x / zoom, y / zoom);
      }
    }
    EXPECT_EQ(wrong, 0) << "box at " << image->Left() << ", " << image->Top();
  }
}
