#include "widgets/FileCtrl.h"

#include "widgets/Dispatch.h"
#include "widgets/Forms.h"
#include "widgets/win32/Win32Native.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int kPicture = 16;  // pictures are 16 x 16
constexpr int kIndent = 12;   // per level
constexpr int kGap = 4;       // between picture and text

// Pen and brush for one shape; a null brush leaves the inside as it is.
class TPen {
 public:
  TPen(HDC dc, COLORREF pen, const COLORREF* brush) : dc_(dc) {
    oldPen_ = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, pen);
    if (brush != nullptr) {
      oldBrush_ = SelectObject(dc, GetStockObject(DC_BRUSH));
      SetDCBrushColor(dc, *brush);
    } else {
      oldBrush_ = SelectObject(dc, GetStockObject(NULL_BRUSH));
    }
  }
  ~TPen() {
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, oldBrush_);
  }

 private:
  HDC dc_;
  HGDIOBJ oldPen_, oldBrush_;
};

void Polygon(HDC dc, int x, int y, std::initializer_list<POINT> points, COLORREF pen, COLORREF brush) {
  std::vector<POINT> at(points);
  for (POINT& p : at) p.x += x, p.y += y;
  TPen use(dc, pen, &brush);
  ::Polygon(dc, at.data(), int(at.size()));
}

// A rectangle whose outline covers columns x to x + w and rows y to y + h.
void Box(HDC dc, int x, int y, int w, int h, COLORREF pen, COLORREF brush) {
  TPen use(dc, pen, &brush);
  Rectangle(dc, x, y, x + w + 1, y + h + 1);
}

void Fill(HDC dc, int x, int y, int w, int h, COLORREF colour) {
  const RECT area = {x, y, x + w, y + h};
  SetDCBrushColor(dc, colour);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Segment(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  TPen use(dc, colour, nullptr);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SetPixelV(dc, x2, y2, colour);
}

// A manila folder. Closed: its front covers it whole. Open: the back shows
// darker with a sheet in it, the front flap tilted forward.
void DrawFolder(HDC dc, int x, int y, bool open) {
  const COLORREF outline = RGB(128, 96, 0), back = RGB(200, 150, 32), front = RGB(248, 216, 96);
  if (!open) {
    Polygon(dc, x, y, {{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}, outline, front);
    Segment(dc, x + 2, y + 6, x + 13, y + 6, outline);
    return;
  }
  Polygon(dc, x, y, {{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 13}, {1, 13}}, outline, back);
  Box(dc, x + 3, y + 6, 8, 4, RGB(128, 128, 128), RGB(255, 255, 255));
  Polygon(dc, x, y, {{4, 8}, {15, 8}, {12, 13}, {1, 13}}, outline, front);
}

void DrawDrive(HDC dc, int x, int y, TDriveKind kind) {
  const COLORREF dark = RGB(64, 64, 64), metal = RGB(192, 192, 192);
  switch (kind) {
    case TDriveKind::Fixed:  // a disk's case with its light
      Box(dc, x + 1, y + 5, 13, 6, dark, metal);
      Fill(dc, x + 10, y + 8, 2, 2, RGB(0, 192, 0));
      break;
    case TDriveKind::Removable:  // a memory stick: body and plug
      Box(dc, x + 1, y + 5, 9, 6, dark, RGB(32, 64, 160));
      Box(dc, x + 10, y + 6, 4, 4, dark, metal);
      break;
    case TDriveKind::Network:  // a disk on a cable
      Box(dc, x + 2, y + 1, 11, 6, dark, metal);
      Fill(dc, x + 10, y + 3, 2, 2, RGB(0, 192, 0));
      Segment(dc, x + 7, y + 8, x + 7, y + 12, dark);
      Segment(dc, x + 1, y + 13, x + 14, y + 13, dark);
      break;
    case TDriveKind::CdRom: {  // a disc with its hole
      const COLORREF disc = RGB(208, 216, 232), hole = RGB(255, 255, 255);
      {
        TPen use(dc, dark, &disc);
        Ellipse(dc, x, y, x + 16, y + 16);
      }
      TPen use(dc, dark, &hole);
      Ellipse(dc, x + 5, y + 5, x + 11, y + 11);
      break;
    }
    case TDriveKind::Ram:  // a chip with its pins
      Box(dc, x + 1, y + 4, 13, 8, dark, RGB(32, 96, 32));
      for (int px = 2; px <= 13; px += 3) {
        Segment(dc, x + px, y + 2, x + px, y + 3, dark);
        Segment(dc, x + px, y + 13, x + px, y + 14, dark);
      }
      break;
  }
}

int TextWidth(HDC dc, const std::string& text) { return int(TextSizeOf(dc, text).cx); }
}  // namespace

// --- TDirectoryListBox

// The list box holds no strings (no data, owner-drawn): it draws the control's
// own entries.
class TDirectoryListModel {};

class TDirectoryListWidget {
 public:
  explicit TDirectoryListWidget(TDirectoryListBox& owner) : owner_(owner) {}

  // Indent, picture, then the name; the highlight and the focus frame cover
  // the name only, as a directory list draws them.
  void Draw(const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    FillRect(dc, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
    if (item.itemID == UINT(-1) || item.itemID >= UINT(owner_.Count())) return;
    const TDirectoryItem& entry = owner_.Items(int(item.itemID));
    const RECT& area = item.rcItem;
    const int left = area.left + 2 + entry.level * kIndent;
    DrawFolder(dc, left, area.top + (area.bottom - area.top - kPicture) / 2, entry.open);
    const HGDIOBJ old = SelectObject(dc, FontHandle(owner_.Font()));
    const int textLeft = left + kPicture + kGap;
    RECT text = {textLeft, area.top + 1, textLeft + TextWidth(dc, entry.name) + 4, area.bottom - 1};
    const bool selected = item.itemState & ODS_SELECTED;
    if (selected) FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT inside = text;
    inside.left += 2;
    DrawTextBytes(dc, entry.name, inside, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
  }

  // The widest entry, so that a long name can be scrolled to.
  int Extent() {
    const HDC dc = GetDC(owner_.Handle());
    const HGDIOBJ old = SelectObject(dc, FontHandle(owner_.Font()));
    int widest = 0;
    for (int i = 0; i < owner_.Count(); ++i) {
      const TDirectoryItem& entry = owner_.Items(i);
      widest = std::max(widest,
                        2 + entry.level * kIndent + kPicture + kGap + TextWidth(dc, entry.name) + 4 + kGap);
    }
    SelectObject(dc, old);
    ReleaseDC(owner_.Handle(), dc);
    return widest;
  }

 private:
  TDirectoryListBox& owner_;
};

TDirectoryListBox::TDirectoryListBox(TComponent* owner)
    : TWinControl(owner),
      directory_(WorkingDirectory()),
      model_(std::make_unique<TDirectoryListModel>()),
      view_(new TDirectoryListWidget(*this)) {
  const HWND list = CreateControl("LISTBOX",
                                  LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NODATA | LBS_NOINTEGRALHEIGHT |
                                      WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP,
                                  form_ != nullptr ? form_->Handle() : nullptr);
  TWindowHooks* hooks = HooksOf(list);
  hooks->own = [this, list](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message != WM_LBUTTONDBLCLK) return false;
    // A double-click on an entry opens it; elsewhere it does nothing.
    const LRESULT item = SendMessageA(list, LB_ITEMFROMPOINT, 0, lParam);
    result = CallWindowProcA(HooksOf(list)->original, list, message, wParam, lParam);
    const int row = int(LOWORD(item));
    if (HIWORD(item) == 0 && row < Count()) Dispatch([this, row] { OpenItem(row); });
    return true;
  };
  hooks->notify = [this](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
    if (message == WM_DRAWITEM) view_->Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return message == WM_DRAWITEM;
  };
  hooks->shown = [this] {
    if (!read_) Dispatch([this] { FirstShown(); });
  };
  Subclass(list);
  SetHandle(list);
  SendMessageA(list, LB_SETITEMHEIGHT, 0, Scaled(itemHeight_));
}

TDirectoryListBox::~TDirectoryListBox() {
  if (driveBox_ != nullptr) driveBox_->dirList_ = nullptr;
  DestroyControl(Handle());
  delete view_;
}

void TDirectoryListBox::ShowItems() {
  SendMessageA(Handle(), LB_SETCOUNT, items_.size(), 0);
  SendMessageA(Handle(), LB_SETHORIZONTALEXTENT, WPARAM(view_->Extent()), 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

int TDirectoryListBox::ItemIndex() const { return int(SendMessageA(Handle(), LB_GETCURSEL, 0, 0)); }

void TDirectoryListBox::SetItemIndex(int index) {
  SendMessageA(Handle(), LB_SETCURSEL, index >= 0 && index < Count() ? WPARAM(index) : WPARAM(-1), 0);
}

void TDirectoryListBox::SetItemHeight(int height) {
  itemHeight_ = height;
  SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, Scaled(height));
  InvalidateRect(Handle(), nullptr, TRUE);
}

// --- TDriveComboBox

class TDriveComboWidget {
 public:
  int shown = -1;  // the drive the box shows
};

TDriveComboBox::TDriveComboBox(TComponent* owner) : TWinControl(owner), combo_(new TDriveComboWidget) {
  const HWND box = CreateControl(
      "COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP,
      form_ != nullptr ? form_->Handle() : nullptr);
  TWindowHooks* hooks = HooksOf(box);
  hooks->dropHeight = 200;
  hooks->notify = [this, box](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
      // The user's choice only: the program's own choices set shown first.
      const int index = int(SendMessageA(box, CB_GETCURSEL, 0, 0));
      if (index != combo_->shown) Dispatch([this, index] { ChooseDrive(index); });
      return 0;
    }
    if (message != WM_DRAWITEM) return 0;
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    const HDC dc = item.hDC;
    const bool selected = item.itemState & ODS_SELECTED;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID == UINT(-1) || item.itemID >= drives_.size()) return TRUE;
    const TDrive& drive = drives_[item.itemID];
    const RECT& area = item.rcItem;
    DrawDrive(dc, area.left + 2, area.top + (area.bottom - area.top - kPicture) / 2, drive.kind);
    const HGDIOBJ old = SelectObject(dc, FontHandle(Font()));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = area;
    text.left += 2 + kPicture + kGap;
    const std::string shown = DriveText(drive);
    DrawTextBytes(dc, shown, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
    return TRUE;
  };
  hooks->shown = [this] {
    if (!listed_) Dispatch([this] { FirstShown(); });
  };
  SetHandle(box);
  SendMessageA(box, CB_SETITEMHEIGHT, 0, Scaled(18));
}

TDriveComboBox::~TDriveComboBox() {
  if (dirList_ != nullptr) dirList_->driveBox_ = nullptr;
  DestroyControl(Handle());
  delete combo_;
}

void TDriveComboBox::ShowDrives() {
  SendMessageA(Handle(), CB_RESETCONTENT, 0, 0);
  combo_->shown = -1;
  for (const TDrive& drive : drives_) {
    SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DriveText(drive).c_str()));
  }
}

void TDriveComboBox::ShowDrive(int index) {
  combo_->shown = index;
  SendMessageA(Handle(), CB_SETCURSEL, WPARAM(index), 0);
}

int TDriveComboBox::ItemIndex() const { return int(SendMessageA(Handle(), CB_GETCURSEL, 0, 0)); }
