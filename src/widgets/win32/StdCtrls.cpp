#include "widgets/StdCtrls.h"

#include "widgets/Dispatch.h"
#include "widgets/Forms.h"
#include "widgets/win32/Win32Native.h"

#include <algorithm>

namespace {
// A control without a form gets a null parent.
HWND ParentOf(TForm* form) { return form != nullptr ? form->Handle() : nullptr; }
}  // namespace

// --- TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  const HWND button = CreateControl("BUTTON", BS_PUSHBUTTON | WS_TABSTOP, ParentOf(form_));
  HooksOf(button)->notify = [this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    // The high word of wParam is the notification code, so other notifications of the button are
    // passed over.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) Dispatch([this] { Click(); });
    return 0;
  };
  SetHandle(button);
}

void TButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  SetWindowTextA(Handle(), caption.c_str());
}

void TButton::SetDefault(bool isDefault) {
  default_ = isDefault;
  // The last argument, TRUE, has the button redrawn at once with its new border.
  SendMessageA(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// --- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TCheckBox(owner, false) {}

// A radio button is checked by its own code, which unchecks the form's
// others: the system's automatic one goes by dialog groups, which a form
// does not mark.
TCheckBox::TCheckBox(TComponent* owner, bool radio) : TWinControl(owner), radio_(radio) {
  const HWND box =
      CreateControl("BUTTON", (radio ? BS_RADIOBUTTON : BS_AUTOCHECKBOX) | WS_TABSTOP, ParentOf(form_));
  HooksOf(box)->notify = [this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    if (radio_) {
      if (Checked()) return 0;  // a choice made again changes nothing
      SetChecked(true);
    }
    DispatchEvent(OnClick, this);
    return 0;
  };
  // The box, its gap and the caption.
  HooksOf(box)->textWidth = [this] {
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, FontHandle(font_));
    const SIZE size = TextSizeOf(screen, caption_);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return GetSystemMetrics(SM_CXMENUCHECK) + Scaled(4) + int(size.cx);
  };
  SetHandle(box);
}

void TCheckBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  SetWindowTextA(Handle(), caption.c_str());
  // Comes after caption_ is set, since the textWidth hook measures that field.
  Changed();
}

// The window holds the state; the control keeps no copy that could differ from it.
bool TCheckBox::Checked() const { return SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  if (radio_ && checked && form_ != nullptr) {
    for (int i = 0; i < form_->ComponentCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(form_->Components(i));
      if (other != nullptr && other != this) SendMessageA(other->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
  SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// --- TListBox

// The list box holds no strings of its own (no data, owner-drawn): it draws
// each entry from the control's entries, with the A functions.
class TListBoxModel {};

// Reports the user's selection actions, as the list box with extended
// selection does: every press of the mouse button on an entry and every arrow
// or paging key, also when they leave the selection as it was (so clicking the
// entry already shown reads it again); other mouse and key actions when they
// change the current entry or the highlight.
class TListBoxWidget {
 public:
  explicit TListBoxWidget(TListBox& owner) : owner_(owner) {}

  // Takes the state before the message, lets the list box's own procedure act, then compares.
  // Returns true with that procedure's answer in result, or false, with nothing done, for messages
  // it does not watch.
  bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    bool always = false;
    switch (message) {
      case WM_LBUTTONDOWN: {
        const LRESULT item = SendMessageA(owner_.Handle(), LB_ITEMFROMPOINT, 0, lParam);
        // The high word is 1 when the point lies outside the client area. The comparison with the
        // count keeps a press in an empty list from counting as a press on an entry.
        always = HIWORD(item) == 0 && int(LOWORD(item)) < owner_.Items->Count();
        break;
      }
      case WM_KEYDOWN:
        always = IsSelectionKey(wParam);
        break;
      // A drag can move the selection and typing can jump to an entry, so these are watched but
      // reported just when something changed.
      case WM_MOUSEMOVE:
      case WM_LBUTTONUP:
      case WM_CHAR:
      case WM_LBUTTONDBLCLK:
        break;
      default:
        return false;
    }
    const int caret = Caret();
    const std::vector<int> selection = Selection();
    // The original procedure is called directly, because the comparison below needs the message
    // fully handled by then.
    result = CallWindowProcA(HooksOf(owner_.Handle())->original, owner_.Handle(), message, wParam, lParam);
    if (always || Caret() != caret || Selection() != selection) owner_.UserChanged();
    return true;
  }

  int Caret() const { return int(SendMessageA(owner_.Handle(), LB_GETCARETINDEX, 0, 0)); }

  // A single-selection list gives one element, -1 when nothing is selected; a multiple one gives
  // the selected indexes, perhaps none. Message compares the results as a whole, so both forms
  // serve.
  std::vector<int> Selection() const {
    const HWND list = owner_.Handle();
    if (!owner_.MultiSelect()) return {int(SendMessageA(list, LB_GETCURSEL, 0, 0))};
    const int count = int(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
    // The count is -1 on an error, which would turn into a huge size without the max.
    std::vector<int> items(size_t(std::max(count, 0)));
    if (count > 0) SendMessageA(list, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(items.data()));
    return items;
  }

 private:
  static bool IsSelectionKey(WPARAM key) {
    switch (key) {
      case VK_UP:
      case VK_DOWN:
      case VK_LEFT:
      case VK_RIGHT:
      case VK_HOME:
      case VK_END:
      case VK_PRIOR:
      case VK_NEXT:
        return true;
      default:
        return false;
    }
  }

  TListBox& owner_;
};

namespace {
// LBS_NODATA needs LBS_OWNERDRAWFIXED and allows neither sorting nor stored strings.
// LBS_NOINTEGRALHEIGHT keeps the height the control asks for instead of rounding it to whole
// entries.
constexpr DWORD kListStyle =
    LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NODATA | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

void DrawEntry(const DRAWITEMSTRUCT& item, const std::string& text, HFONT font) {
  const HDC dc = item.hDC;
  const bool selected = item.itemState & ODS_SELECTED;
  RECT area = item.rcItem;
  FillRect(dc, &area, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT text_area = area;
  text_area.left += 2;
  DrawTextBytes(dc, text, text_area, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  SelectObject(dc, old);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &area);
}
}  // namespace

TListBox::TListBox(TComponent* owner)
    : TWinControl(owner),
      Items(new TListBoxStrings(*this)),
      items_(Items),
      model_(std::make_unique<TListBoxModel>()),
      view_(new TListBoxWidget(*this)) {
  const HWND list = CreateControl("LISTBOX", kListStyle, ParentOf(form_));
  TWindowHooks* hooks = HooksOf(list);
  hooks->own = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // A list without strings of its own has no text to give: it gives each
    // entry as drawn, in UTF-16, to a caller that asks for it in UTF-16 (a
    // screen reader), which the system hands on unconverted to such a list.
    if (message == LB_GETTEXTLEN || message == LB_GETTEXT) {
      if (wParam >= entries_.size()) {
        result = LB_ERR;
        return true;
      }
      const std::wstring text = Widened(entries_[wParam]);
      if (message == LB_GETTEXT) {
        std::copy(text.begin(), text.end(), reinterpret_cast<wchar_t*>(lParam));
        reinterpret_cast<wchar_t*>(lParam)[text.size()] = L'\0';
      }
      result = LRESULT(text.size());
      return true;
    }
    return view_->Message(message, wParam, lParam, result);
  };
  hooks->notify = [this](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
    if (message == WM_DRAWITEM) {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.itemID != UINT(-1) && item.itemID < entries_.size()) {
        DrawEntry(item, entries_[item.itemID], FontHandle(font_));
      } else if (item.itemState & ODS_FOCUS) {
        DrawFocusRect(item.hDC, &item.rcItem);
      }
      return TRUE;
    }
    return 0;
  };
  Subclass(list);
  SetHandle(list);
  SendMessageA(list, LB_SETITEMHEIGHT, 0, Scaled(itemHeight_));
}

TListBox::~TListBox() {
  DestroyControl(Handle());  // before the model and the hooks' owner go
  delete view_;
}

// Nothing to prepare: the window holds no entries that would have to be saved or moved.
void TListBox::EntriesChanging(TEntriesChange, int) {}

// Runs when entries_ already has its new content, as the count is taken from it. Inserting and
// appending need the new total, wherever the entry went; a new order leaves the count alone and
// needs just the repaint below.
void TListBox::EntriesChanged(TEntriesChange change, int) {
  switch (change) {
    case TEntriesChange::Cleared:
      SendMessageA(Handle(), LB_RESETCONTENT, 0, 0);
      return;
    case TEntriesChange::Inserted:
    case TEntriesChange::Appended:
      SendMessageA(Handle(), LB_SETCOUNT, entries_.size(), 0);
      break;
    case TEntriesChange::Reordered:
      break;
  }
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TListBox::ApplyMultiSelect() {
  // The style is fixed when the list box is made: it is made again, with its entries.
  const HWND old = Handle();
  // Whether the old window was visible, disabled or the start of a group is carried over; the
  // other styles come from kListStyle.
  const DWORD style = kListStyle | (multiSelect_ ? LBS_EXTENDEDSEL : 0) |
                      DWORD(GetWindowLongPtrA(old, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED | WS_GROUP));
  const HWND list = CreateControl("LISTBOX", style, GetParent(old));
  TWindowHooks* hooks = HooksOf(list);
  *hooks = *HooksOf(old);
  // The hooks can be copied because they capture the control, not the window. The original
  // procedure is the exception: it was recorded for the old window, so it is cleared before
  // Subclass deals with the new one.
  hooks->original = nullptr;
  DestroyControl(old);
  Subclass(list);
  SetHandle(list);
  SendMessageA(list, LB_SETITEMHEIGHT, 0, Scaled(itemHeight_));
  // The new window starts empty and learns its count here. The selection is not carried over.
  SendMessageA(list, LB_SETCOUNT, entries_.size(), 0);
}

void TListBox::ApplyItemHeight() {
  SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, Scaled(itemHeight_));
  InvalidateRect(Handle(), nullptr, TRUE);
}

// This is the entry with the focus rectangle, which need not be a highlighted one when several can
// be selected. An empty list gives -1 without asking the window.
int TListBox::ItemIndex() const {
  if (entries_.empty()) return -1;
  return int(SendMessageA(Handle(), LB_GETCARETINDEX, 0, 0));
}

// An index out of range is ignored and leaves the current entry as it is. The change is not
// reported through UserChanged, since Message does not watch LB_SETCARETINDEX.
void TListBox::SetItemIndex(int index) {
  if (index < 0 || index >= Items->Count()) {
    return;
  }
  // The current entry, its focus rectangle, without highlighting it.
  SendMessageA(Handle(), LB_SETCARETINDEX, WPARAM(index), FALSE);
}

// An invalid index makes the list box answer -1, which counts as not selected.
bool TListBox::Selected(int index) const { return SendMessageA(Handle(), LB_GETSEL, WPARAM(index), 0) > 0; }

void TListBox::SetSelected(int index, bool selected) {
  if (index < 0 || index >= Items->Count()) return;
  if (multiSelect_) {
    // LB_SETSEL takes the caret to the entry too (Wine's does): it goes back.
    const LRESULT caret = SendMessageA(Handle(), LB_GETCARETINDEX, 0, 0);
    SendMessageA(Handle(), LB_SETSEL, selected, LPARAM(index));
    if (caret >= 0 && SendMessageA(Handle(), LB_GETCARETINDEX, 0, 0) != caret) {
      SendMessageA(Handle(), LB_SETCARETINDEX, WPARAM(caret), FALSE);
    }
  } else if (selected || Selected(index)) {
    SendMessageA(Handle(), LB_SETCURSEL, selected ? WPARAM(index) : WPARAM(-1), 0);
  }
}

// --- TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(false);
  const HWND box = CreateControl("BUTTON", BS_GROUPBOX, ParentOf(form_));
  // The frame draws only its lines and caption: the rest is the form's colour.
  // Without a caption the frame is drawn here, whole, at the box's own size:
  // the system's frame starts half a font height down, so a box only a few
  // pixels high (a line between two rows of controls) kept just its corners.
  HooksOf(box)->own = [this, box](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message == WM_PAINT && caption_.empty()) {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(box, &paint);
      RECT area;
      GetClientRect(box, &area);
      FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &area, EDGE_ETCHED, BF_RECT);
      EndPaint(box, &paint);
      result = 0;
      return true;
    }
    if (message != WM_ERASEBKGND) return false;
    RECT area;
    GetClientRect(box, &area);
    FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
    result = 1;
    return true;
  };
  Subclass(box);
  SetHandle(box);
}

void TGroupBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  SetWindowTextA(Handle(), caption.c_str());
}
