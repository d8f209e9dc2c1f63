#include "widgets/Menus.h"

#include "widgets/Forms.h"
#include "widgets/win32/Win32Native.h"

#include <vector>

// The system's menu bar with a drop-down menu per menu of the bar, and the
// accelerator table of the commands' shortcuts.
struct TMenuNative {
  // Owns the drop-down menus hung into it: destroying the bar destroys them as well.
  HMENU bar = nullptr;
  // Stays null when no item has a shortcut.
  HACCEL accelerators = nullptr;
  HWND window = nullptr;
};

namespace {
// The virtual keys of a shortcut: plus and minus from the main keys and the
// number pad.
std::vector<WORD> KeysOf(TShortCut shortCut) {
  // Each key returned becomes an accelerator of its own, so Ctrl with either plus key gives the
  // same command, and key 0 gives none. Other codes pass unchanged, which suits capital letters
  // and digits, whose virtual keys equal their character codes.
  switch (shortCut.key) {
    case 0:
      return {};
    case '+':
      return {VK_OEM_PLUS, VK_ADD};
    case '-':
      return {VK_OEM_MINUS, VK_SUBTRACT};
    default:
      return {WORD(shortCut.key)};
  }
}

// The system puts the shortcut column after the widest caption before a tab;
// Wine leaves only an average character's width between them, so the longest
// captions ran into their shortcuts. Spaces before the tab widen the column's
// gap on every system (they are part of the measured caption, never shown).
constexpr const char* kShortCutGap = "   ";

std::string TextOf(const TMenuItem& item) {
  const std::string shortCut = ShortCutText(item.ShortCut());
  return shortCut.empty() ? item.Caption() : item.Caption() + kShortCutGap + "\t" + shortCut;
}

// Gives null when the item's parent is not directly on the bar; UpdateNative then leaves the menus
// alone.
HMENU MenuOf(const TMenuNative& native, const TMenuItem& item, const TMenuItem& bar) {
  for (int i = 0; i < bar.Count(); ++i) {
    if (bar.Items(i) == item.Parent()) return GetSubMenu(native.bar, i);
  }
  return nullptr;
}

void Show(HMENU menu, const TMenuItem& item) {
  std::string text = TextOf(item);
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
  info.fType = MFT_STRING | (item.RadioItem() ? MFT_RADIOCHECK : 0);
  info.fState =
      (item.Checked() ? MFS_CHECKED : MFS_UNCHECKED) | (item.Enabled() ? MFS_ENABLED : MFS_DISABLED);
  info.dwTypeData = text.data();
  // FALSE looks the entry up by command, not by position, so separators and order do not matter.
  SetMenuItemInfoA(menu, UINT(item.Command()), FALSE, &info);
}
}  // namespace

// The table still belongs to the menu: it is gone after DetachNative, so it should be asked for
// again rather than kept.
HACCEL AcceleratorsOf(const TMainMenu* menu) {
  return menu != nullptr && menu->Native() != nullptr ? menu->Native()->accelerators : nullptr;
}

void TMainMenu::AttachNative(TForm& form) {
  native_ = new TMenuNative;
  native_->window = form.Handle();
  native_->bar = CreateMenu();
  std::vector<ACCEL> accelerators;
  for (int i = 0; i < Items->Count(); ++i) {
    const TMenuItem* menuItem = Items->Items(i);
    const HMENU menu = CreatePopupMenu();
    for (int j = 0; j < menuItem->Count(); ++j) {
      const TMenuItem* item = menuItem->Items(j);
      if (item->IsLine()) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      AppendMenuA(menu, MF_STRING, UINT_PTR(item->Command()), TextOf(*item).c_str());
      Show(menu, *item);
      for (WORD key : KeysOf(item->ShortCut())) {
        accelerators.push_back({BYTE(FVIRTKEY | FCONTROL), key, WORD(item->Command())});
        // Ctrl++ is Ctrl+Shift+= on a US keyboard: the plus key with Shift.
        if (key == VK_OEM_PLUS) {
          accelerators.push_back({BYTE(FVIRTKEY | FCONTROL | FSHIFT), key, WORD(item->Command())});
        }
      }
    }
    AppendMenuA(native_->bar, MF_POPUP | (menuItem->Enabled() ? 0 : MF_GRAYED), UINT_PTR(menu),
                menuItem->Caption().c_str());
  }
  if (!accelerators.empty()) {
    native_->accelerators = CreateAcceleratorTableA(accelerators.data(), int(accelerators.size()));
  }
  // The client area keeps its size: the window grows by the bar.
  const int width = form.ClientWidth(), height = form.ClientHeight();
  SetMenu(native_->window, native_->bar);
  form.SetClientWidth(width);
  form.SetClientHeight(height);
}

void TMainMenu::DetachNative() {
  if (native_ == nullptr) return;
  if (IsWindow(native_->window)) {
    const int width = form_ != nullptr ? form_->ClientWidth() : 0;
    const int height = form_ != nullptr ? form_->ClientHeight() : 0;
    // The bar is taken off the window before it is destroyed, so the window never refers to a dead
    // menu.
    SetMenu(native_->window, nullptr);
    if (form_ != nullptr) {
      form_->SetClientWidth(width);
      form_->SetClientHeight(height);
    }
  }
  DestroyMenu(native_->bar);
  if (native_->accelerators != nullptr) DestroyAcceleratorTable(native_->accelerators);
  delete native_;
  native_ = nullptr;
}

void TMainMenu::UpdateNative(TMenuItem& item) {
  if (native_ == nullptr) return;
  if (item.Parent() == Items) {
    for (int i = 0; i < Items->Count(); ++i) {
      if (Items->Items(i) != &item) continue;
      std::string text = item.Caption();
      ModifyMenuA(native_->bar, UINT(i), MF_BYPOSITION | MF_POPUP | (item.Enabled() ? 0 : MF_GRAYED),
                  UINT_PTR(GetSubMenu(native_->bar, i)), text.c_str());
    }
    // A change to the bar shows once the bar is redrawn; a drop-down menu is drawn when it opens,
    // so Show needs no such call.
    DrawMenuBar(native_->window);
  } else if (const HMENU menu = MenuOf(*native_, item, *Items)) {
    Show(menu, item);
  }
}
