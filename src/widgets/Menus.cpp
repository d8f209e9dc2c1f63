#include "widgets/Menus.h"

#include "widgets/Dispatch.h"
#include "widgets/Forms.h"

#include <algorithm>

namespace {
int nextCommand = 100;  // below are the system's own
}

std::string ShortCutText(TShortCut shortCut) {
  std::string text;
  if (shortCut.key != 0) {
    text = "Ctrl+";
    text.push_back(shortCut.key);
  }
  return text;
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(nextCommand++) {}

TMenuItem::~TMenuItem() {
  if (parent_ != nullptr) {
    auto& siblings = parent_->items_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  for (TMenuItem* item : items_) item->parent_ = nullptr;
}

TMainMenu* TMenuItem::Menu() const {
  const TMenuItem* root = this;
  while (root->parent_ != nullptr) root = root->parent_;
  return root->menu_;
}

void TMenuItem::Changed() {
  TMainMenu* menu = Menu();
  if (menu != nullptr && menu->form_ != nullptr) menu->UpdateNative(*this);
}

void TMenuItem::SetCaption(const std::string& caption) {
  caption_ = caption;
  Changed();
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  shortCut_ = shortCut;
  Changed();
}

void TMenuItem::SetChecked(bool checked) {
  if (checked && radioItem_ && parent_ != nullptr) {
    for (TMenuItem* other : parent_->items_) {
      if (other != this && other->radioItem_ && other->groupIndex_ == groupIndex_ && other->checked_) {
        other->checked_ = false;
        other->Changed();
      }
    }
  }
  checked_ = checked;
  Changed();
}

void TMenuItem::SetRadioItem(bool radioItem) {
  radioItem_ = radioItem;
  Changed();
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Changed();
}

void TMenuItem::Add(TMenuItem* item) {
  item->parent_ = this;
  items_.push_back(item);
  // The bar is built again whole: menus are made once, at the start.
  TMainMenu* menu = Menu();
  if (menu != nullptr && menu->form_ != nullptr) {
    TForm& form = *menu->form_;
    menu->DetachNative();
    menu->AttachNative(form);
  }
}

void TMenuItem::Click() {
  if (autoCheck_) SetChecked(radioItem_ ? true : !checked_);
  if (OnClick) OnClick(this);
}

// --- TMainMenu

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), Items(new TMenuItem(this)) {
  Items->menu_ = this;
}

TMainMenu::~TMainMenu() {
  if (form_ != nullptr) form_->SetMenu(nullptr);
}

namespace {
template <class Test>
TMenuItem* Find(TMenuItem* item, const Test& test) {
  if (test(*item)) return item;
  for (int i = 0; i < item->Count(); ++i) {
    if (TMenuItem* found = Find(item->Items(i), test)) return found;
  }
  return nullptr;
}
}  // namespace

TMenuItem* TMainMenu::FindCommand(int command) const {
  return Find(Items, [command](const TMenuItem& item) { return item.Command() == command; });
}

TMenuItem* TMainMenu::FindShortCut(TShortCut shortCut) const {
  if (shortCut.key == 0) return nullptr;
  return Find(Items, [shortCut](const TMenuItem& item) { return item.ShortCut() == shortCut; });
}

bool TMainMenu::CommandChosen(int command) {
  TMenuItem* item = FindCommand(command);
  if (item == nullptr || item == Items) return false;
  if (item->Enabled() && !item->IsLine()) Dispatch([item] { item->Click(); });
  return true;
}
