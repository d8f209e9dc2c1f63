#include "widgets/StdCtrls.h"

#include "platform/Exception.h"
#include "platform/NameOrder.h"
#include "widgets/Dispatch.h"
#include "widgets/Forms.h"
#include "widgets/qt/QtNative.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>

// --- TButton

namespace {
class TButtonWidget : public QPushButton {
 public:
  TButtonWidget() { setAutoDefault(false); }
};
}  // namespace

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  auto* button = new TButtonWidget;
  QObject::connect(button, &QPushButton::clicked, [this] { Dispatch([this] { Click(); }); });
  SetHandle(button);
}

void TButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  static_cast<QPushButton*>(Handle())->setText(QString::fromStdString(caption));
}

void TButton::SetDefault(bool isDefault) {
  default_ = isDefault;
  static_cast<QPushButton*>(Handle())->setDefault(isDefault);
}

void TButton::Click() {
  if (modalResult_ != 0 && form_ != nullptr) {
    form_->SetModalResult(modalResult_);
  }
  if (OnClick) {
    OnClick(this);
  }
}

// --- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
  auto* box = new QCheckBox;
  QObject::connect(box, &QCheckBox::clicked, [this] { DispatchEvent(OnClick, this); });
  SetHandle(box);
}

void TCheckBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  static_cast<QCheckBox*>(Handle())->setText(QString::fromStdString(caption));
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Handle())->isChecked(); }

void TCheckBox::SetChecked(bool checked) { static_cast<QCheckBox*>(Handle())->setChecked(checked); }

// --- TListBox

// The entries as bytes; Qt sees them decoded, only for showing.
class TListBoxModel : public QAbstractListModel {
 public:
  std::vector<std::string> entries;

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(entries.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= entries.size()) {
      return {};
    }
    return QFile::decodeName(QByteArray::fromStdString(entries[size_t(index.row())]));
  }
  void Reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }
  void Insert(int row, const std::string& text) {
    beginInsertRows(QModelIndex(), row, row);
    entries.insert(entries.begin() + row, text);
    endInsertRows();
  }
};

namespace {
class TItemDelegate : public QStyledItemDelegate {
 public:
  TItemDelegate(const int& height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(height_);
    return size;
  }

 private:
  const int& height_;
};
}  // namespace

// Reports the user's selection actions, as a list box with extended selection
// does: every press of the mouse button on an entry and every arrow or paging
// key, also when they leave the selection as it was (so clicking the entry
// already shown reads it again); other mouse and key actions when they change
// the current entry or the highlight.
class TListBoxWidget : public QListView {
 public:
  explicit TListBoxWidget(TListBox& owner) : owner_(owner) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    const bool onEntry = event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid();
    Watch([&] { QListView::mousePressEvent(event); }, onEntry);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    Watch([&] { QListView::mouseMoveEvent(event); }, false);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    Watch([&] { QListView::mouseReleaseEvent(event); }, false);
  }
  void keyPressEvent(QKeyEvent* event) override {
    Watch([&] { QListView::keyPressEvent(event); }, IsSelectionKey(event->key()));
  }

 private:
  static bool IsSelectionKey(int key) {
    switch (key) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        return true;
      default:
        return false;
    }
  }

  void Watch(const std::function<void()>& handle, bool always) {
    const QModelIndex current = currentIndex();
    const QItemSelection selection = selectionModel()->selection();
    handle();
    if (always || currentIndex() != current || selectionModel()->selection() != selection) {
      owner_.UserChanged();
    }
  }

  TListBox& owner_;
};

TListBox::TListBox(TComponent* owner)
    : TWinControl(owner),
      Items(new TListBoxStrings(*this)),
      items_(Items),
      model_(std::make_unique<TListBoxModel>()),
      view_(new TListBoxWidget(*this)) {
  view_->setModel(model_.get());
  view_->setUniformItemSizes(true);  // keeps long lists fast
  view_->setItemDelegate(new TItemDelegate(itemHeight_, view_));
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setAutoFillBackground(true);
  SetHandle(view_);
}

TListBox::~TListBox() {
  // The view must let go of the model before the model goes.
  delete Handle();
}

void TListBox::SetSorted(bool sorted) {
  sorted_ = sorted;
  if (sorted_) {
    model_->Reset([this] {
      std::stable_sort(model_->entries.begin(), model_->entries.end(),
                       [](const std::string& a, const std::string& b) { return NameLess(a, b); });
    });
  }
}

void TListBox::SetMultiSelect(bool multiSelect) {
  multiSelect_ = multiSelect;
  view_->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
}

void TListBox::SetItemHeight(int height) {
  itemHeight_ = height;
  view_->doItemsLayout();
}

int TListBox::ItemIndex() const {
  const QModelIndex current = view_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TListBox::SetItemIndex(int index) {
  if (index < 0 || index >= Items->Count()) {
    view_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return;
  }
  const QModelIndex entry = model_->index(index);
  view_->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::NoUpdate);
  view_->scrollTo(entry);
}

bool TListBox::Selected(int index) const {
  return view_->selectionModel()->isRowSelected(index, QModelIndex());
}

void TListBox::UserChanged() { DispatchEvent(OnClick, this); }

int TListBoxStrings::Count() const { return int(owner_.model_->entries.size()); }

const std::string& TListBoxStrings::Strings(int index) const {
  const auto& entries = owner_.model_->entries;
  if (index < 0 || size_t(index) >= entries.size()) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  }
  return entries[size_t(index)];
}

void TListBoxStrings::Clear() {
  owner_.model_->Reset([this] { owner_.model_->entries.clear(); });
}

int TListBoxStrings::Add(const std::string& text) {
  auto& entries = owner_.model_->entries;
  size_t row = entries.size();
  if (owner_.sorted_) {
    row = size_t(std::upper_bound(entries.begin(), entries.end(), text,
                                  [](const std::string& a, const std::string& b) { return NameLess(a, b); }) -
                 entries.begin());
  }
  owner_.model_->Insert(int(row), text);
  return int(row);
}

void TListBoxStrings::AddStrings(const std::vector<std::string>& texts) {
  auto& entries = owner_.model_->entries;
  owner_.model_->Reset([&] {
    // The old size, not an iterator: the insert may move every entry.
    const auto middle = std::ptrdiff_t(entries.size());
    entries.insert(entries.end(), texts.begin(), texts.end());
    if (owner_.sorted_) {
      const auto less = [](const std::string& a, const std::string& b) { return NameLess(a, b); };
      std::stable_sort(entries.begin() + middle, entries.end(), less);
      std::inplace_merge(entries.begin(), entries.begin() + middle, entries.end(), less);
    }
  });
}

// --- TGroupBox

namespace {
class TGroupBoxWidget : public QWidget {
 public:
  explicit TGroupBoxWidget(TGroupBox& owner) : owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // An etched frame: a shadow rectangle with a highlight one a pixel lower
    // right, the top edge half a text line down, the caption over it.
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QString caption = QString::fromStdString(owner_.Caption());
    const int top = metrics.height() / 2;
    const QRect frame(0, top, width() - 1, height() - top - 1);
    painter.setPen(ToQColor(clBtnShadow));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(ToQColor(clBtnHighlight));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    if (!caption.isEmpty()) {
      const QRect text(8, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
      painter.fillRect(text, ToQColor(clBtnFace));
      painter.setPen(ToQColor(clWindowText));
      painter.drawText(text, Qt::AlignCenter, caption);
    }
  }

 private:
  TGroupBox& owner_;
};
}  // namespace

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  SetTabStop(false);
  SetHandle(new TGroupBoxWidget(*this));
  Handle()->setFocusPolicy(Qt::NoFocus);
}

void TGroupBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  Handle()->update();
}
