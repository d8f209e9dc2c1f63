// TMainMenu and TMenuItem: a form's menu bar (TForm::SetMenu), outside its
// client area as the system counts it, so the window grows by the bar's
// height and every control keeps its place.
//
// The bar's items are the menus; their items are the commands (a caption of
// "-" is a separator line). A command has a caption, a shortcut (Ctrl and a
// key, shown beside the caption, taken while the form is active), a check
// mark (a radio mark for RadioItem: checking one unchecks the other radio
// items of its menu with the same GroupIndex), an enabled state and OnClick.
//
// Events: choosing a command from the menu or by its shortcut runs Click
// through the dispatch wrapper; Click first applies AutoCheck (a check item
// toggles, a radio item is checked), then runs OnClick. The setters fire
// nothing.
//
// The behaviour is written once, in Menus.cpp. A back end supplies the native
// part: AttachNative (builds the bar on the form's window), DetachNative,
// UpdateNative (an item's caption, shortcut, check or enabled state changed)
// and the native menu's storage TMenuNative.
#pragma once

#include "widgets/Classes.h"

#include <string>

class TForm;
class TMainMenu;
struct TMenuNative;  // the back end's menu bar

// Ctrl and a key: an upper-case letter, a digit, '+' or '-'; key 0 is none.
struct TShortCut {
  char key = 0;
  bool operator==(const TShortCut&) const = default;
};
// "Ctrl+O"; empty for none.
std::string ShortCutText(TShortCut shortCut);

class TMenuItem : public TComponent {
 public:
  // owner destroys the item; Add places it in a menu.
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut shortCut);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool radioItem);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int groupIndex) { groupIndex_ = groupIndex; }
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool autoCheck) { autoCheck_ = autoCheck; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsLine() const { return caption_ == "-"; }

  TNotifyEvent OnClick;

  // Places item last in this menu (the bar's items are menus, theirs are
  // commands; nothing deeper).
  void Add(TMenuItem* item);
  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(size_t(index)); }
  TMenuItem* Parent() const { return parent_; }

  // As the user chose it: AutoCheck, then OnClick (called directly: an error
  // reaches the caller).
  void Click();

  // The number the back end knows the item by; unique in the run.
  int Command() const { return command_; }

 private:
  friend class TMainMenu;
  void Changed();
  TMainMenu* Menu() const;

  std::string caption_;
  TShortCut shortCut_;
  bool checked_ = false;
  bool radioItem_ = false;
  int groupIndex_ = 0;
  bool autoCheck_ = false;
  bool enabled_ = true;
  int command_;
  TMenuItem* parent_ = nullptr;
  TMainMenu* menu_ = nullptr;  // set on the bar's root item
  std::vector<TMenuItem*> items_;
};

class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* owner);
  ~TMainMenu() override;

  // The bar: its items are the menus.
  TMenuItem* const Items;

  // The command with that number, or with that shortcut (enabled or not);
  // null when none.
  TMenuItem* FindCommand(int command) const;
  TMenuItem* FindShortCut(TShortCut shortCut) const;

  // What the back end calls when the user chose a command (from the bar or
  // by its shortcut): Click through the dispatch wrapper, for an enabled
  // command only. False when no such command is there.
  bool CommandChosen(int command);

  TForm* Form() const { return form_; }
  TMenuNative* Native() const { return native_; }

 private:
  friend class TForm;
  friend class TMenuItem;
  // Supplied by the back end.
  void AttachNative(TForm& form);
  void DetachNative();
  void UpdateNative(TMenuItem& item);

  TForm* form_ = nullptr;
  TMenuNative* native_ = nullptr;
};
