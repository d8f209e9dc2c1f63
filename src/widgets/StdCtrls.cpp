#include "widgets/StdCtrls.h"

#include "platform/Exception.h"
#include "platform/NameOrder.h"
#include "widgets/Dispatch.h"
#include "widgets/Forms.h"

#include <algorithm>

// --- TLabel

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {}

void TLabel::SetCaption(const std::string& caption) {
  if (caption == caption_) {
    return;
  }
  caption_ = caption;
  Changed();
}

void TLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Changed();
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  Changed();
}

void TLabel::Changed() {
  if (autoSize_ && !adjusting_) {
    AdjustSize();
  }
  TGraphicControl::Changed();
}

void TLabel::AdjustSize() {
  const TPoint extent = TextExtent(font_, caption_);
  adjusting_ = true;
  // The height is a text line of the designed face, whose cell is 13 / 11 of
  // its character height (13 px at 11 px); a stand-in face may be tighter.
  const int lineHeight = std::max(extent.Y, (font_.Height * 13 + 10) / 11);
  SetBounds(Left(), Top(), extent.X, lineHeight);
  adjusting_ = false;
}

void TLabel::Paint(TCanvas& canvas) {
  canvas.TextRect(BoundsRect(), caption_, font_, enabled_ ? font_.Color : clBtnShadow, alignment_);
}

// --- TButton

void TButton::Click() {
  if (modalResult_ != mrNone && form_ != nullptr) {
    form_->SetModalResult(modalResult_);
  }
  if (OnClick) {
    OnClick(this);
  }
}

// --- TListBox

namespace {
bool EntryLess(const std::string& a, const std::string& b) { return NameLess(a, b); }
}  // namespace

void TListBox::SetSorted(bool sorted) {
  sorted_ = sorted;
  if (sorted_) {
    EntriesChanging(TEntriesChange::Reordered, 0);
    std::stable_sort(entries_.begin(), entries_.end(), EntryLess);
    EntriesChanged(TEntriesChange::Reordered, 0);
  }
}

void TListBox::SetMultiSelect(bool multiSelect) {
  multiSelect_ = multiSelect;
  ApplyMultiSelect();
}

void TListBox::SetItemHeight(int height) {
  itemHeight_ = height;
  ApplyItemHeight();
}

void TListBox::UserChanged() { DispatchEvent(OnClick, this); }

int TListBoxStrings::Count() const { return int(owner_.entries_.size()); }

const std::string& TListBoxStrings::Strings(int index) const {
  const auto& entries = owner_.entries_;
  if (index < 0 || size_t(index) >= entries.size()) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
  return entries[size_t(index)];
}

void TListBoxStrings::Clear() {
  owner_.EntriesChanging(TListBox::TEntriesChange::Cleared, 0);
  owner_.entries_.clear();
  owner_.EntriesChanged(TListBox::TEntriesChange::Cleared, 0);
}

int TListBoxStrings::Add(const std::string& text) {
  auto& entries = owner_.entries_;
  auto at = entries.end();
  if (owner_.sorted_) {
    at = std::upper_bound(entries.begin(), entries.end(), text, EntryLess);
  }
  const int row = int(at - entries.begin());
  owner_.EntriesChanging(TListBox::TEntriesChange::Inserted, row);
  entries.insert(entries.begin() + row, text);
  owner_.EntriesChanged(TListBox::TEntriesChange::Inserted, row);
  return row;
}

void TListBoxStrings::AddStrings(const std::vector<std::string>& texts) {
  auto& entries = owner_.entries_;
  owner_.EntriesChanging(TListBox::TEntriesChange::Appended, 0);
  // The old size, not an iterator: the insert may move every entry.
  const auto middle = std::ptrdiff_t(entries.size());
  entries.insert(entries.end(), texts.begin(), texts.end());
  if (owner_.sorted_) {
    std::stable_sort(entries.begin() + middle, entries.end(), EntryLess);
    std::inplace_merge(entries.begin(), entries.begin() + middle, entries.end(), EntryLess);
  }
  owner_.EntriesChanged(TListBox::TEntriesChange::Appended, 0);
}
