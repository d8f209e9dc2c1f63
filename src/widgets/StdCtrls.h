// Standard controls: TLabel (painted by its form), TButton, TCheckBox,
// TRadioButton, TListBox, TGroupBox.
//
// The behaviour is written once, in StdCtrls.cpp. A back end supplies the
// native part: each control's constructor (and TListBox's destructor), the
// caption, default-button and check setters, TCheckBox::Checked, and of
// TListBox the members listed under "supplied by the back end".
#pragma once

#include "widgets/Controls.h"

#include <memory>
#include <string>
#include <vector>

class TListBox;
class TListBoxWidget;
class TListBoxModel;

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  // On (the default): the label takes the size of its text whenever the text
  // or the font changes; only its top-left corner stays.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

  void Paint(TCanvas& canvas) override;

 protected:
  void Changed() override;

 private:
  void AdjustSize();

  std::string caption_;
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  bool adjusting_ = false;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // Enter on the form clicks the Default button (unless another button has the focus).
  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  // Esc on the form clicks the Cancel button.
  bool Cancel() const { return cancel_; }
  void SetCancel(bool isCancel) { cancel_ = isCancel; }
  // Not mrNone: a click sets the form's ModalResult to it, which closes a modal form.
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }

  // A click as the program makes it: ModalResult, then OnClick, called
  // directly (an error travels out to the caller).
  void Click();

  TNotifyEvent OnClick;

 private:
  std::string caption_;
  bool default_ = false;
  bool cancel_ = false;
  int modalResult_ = 0;
};

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* owner);

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Checked() const;
  void SetChecked(bool checked);  // raises no event

  TNotifyEvent OnClick;  // the user toggled the box

 protected:
  TCheckBox(TComponent* owner, bool radio);

 private:
  std::string caption_;
  bool radio_ = false;
};

// A check box that is one of a choice: the radio buttons of a form are one
// group, where checking one (by the user or SetChecked) unchecks the others.
class TRadioButton : public TCheckBox {
 public:
  explicit TRadioButton(TComponent* owner) : TCheckBox(owner, true) {}
};

// The entries of a TListBox: byte strings, shown decoded. With the list
// Sorted, every added entry takes its place in NameLess order.
class TListBoxStrings {
 public:
  int Count() const;
  const std::string& Strings(int index) const;  // Exception when index is out of range
  const std::string& operator[](int index) const { return Strings(index); }
  void Clear();
  // Returns the index the entry took.
  int Add(const std::string& text);
  // Adds many entries at once in O(n log n).
  void AddStrings(const std::vector<std::string>& texts);

 private:
  friend class TListBox;
  explicit TListBoxStrings(TListBox& owner) : owner_(owner) {}
  TListBox& owner_;
};

class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* owner);
  ~TListBox() override;

  TListBoxStrings* const Items;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  // Extended multiple selection: Shift and Ctrl extend the highlight; the
  // current entry (the one with the focus rectangle) is what ItemIndex reports.
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool multiSelect);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);

  // The current entry, -1 when there is none. Setting it makes an entry
  // current without highlighting it and raises no event.
  int ItemIndex() const;
  void SetItemIndex(int index);
  bool Selected(int index) const;
  // Highlights an entry or takes its highlight away, leaving the current
  // entry as it is (in a list without MultiSelect the one highlighted entry
  // is the current one too); raises no event. Out of range: nothing.
  void SetSelected(int index, bool selected);

  // Raised through Dispatch whenever the user's mouse or keyboard action
  // changes the current entry or the highlight; never by the program's setters.
  TNotifyEvent OnClick;

 private:
  friend class TListBoxStrings;
  friend class TListBoxWidget;
  // How entries_ changes: one entry inserted at a row, entries appended (and,
  // when sorted, merged in), all of them put in order, all removed.
  enum class TEntriesChange { Inserted, Appended, Reordered, Cleared };
  // The back end's view reports a user's action through this.
  void UserChanged();

  // Supplied by the back end: ApplyMultiSelect, ApplyItemHeight, ItemIndex,
  // SetItemIndex, Selected, SetSelected, and the native list told of every change of
  // entries_, before it (EntriesChanging) and after it (EntriesChanged); row
  // is the inserted entry's.
  void ApplyMultiSelect();
  void ApplyItemHeight();
  void EntriesChanging(TEntriesChange change, int row);
  void EntriesChanged(TEntriesChange change, int row);

  std::unique_ptr<TListBoxStrings> items_;
  std::vector<std::string> entries_;  // the bytes; the native list shows them
  std::unique_ptr<TListBoxModel> model_;
  TListBoxWidget* view_;
  bool sorted_ = false;
  bool multiSelect_ = false;
  int itemHeight_ = 13;
};

// A frame with an optional caption; caption-less and low, a thin etched line.
class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner);

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

 private:
  std::string caption_;
};
