#include "widgets/StdCtrls.h"

#include "widgets/Dispatch.h"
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
#include <QRadioButton>
#include <QStyledItemDelegate>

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

// --- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TCheckBox(owner, false) {}

// Qt's radio buttons of one parent widget (the form's) are exclusive.
TCheckBox::TCheckBox(TComponent* owner, bool radio) : TWinControl(owner), radio_(radio) {
  QAbstractButton* box = radio ? static_cast<QAbstractButton*>(new QRadioButton) : new QCheckBox;
  QObject::connect(box, &QAbstractButton::clicked, [this] { DispatchEvent(OnClick, this); });
  SetHandle(box);
}

void TCheckBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  static_cast<QAbstractButton*>(Handle())->setText(QString::fromStdString(caption));
}

bool TCheckBox::Checked() const { return static_cast<QAbstractButton*>(Handle())->isChecked(); }

void TCheckBox::SetChecked(bool checked) { static_cast<QAbstractButton*>(Handle())->setChecked(checked); }

// --- TListBox

// Shows the list's entries (bytes) to Qt, decoded, only for showing.
class TListBoxModel : public QAbstractListModel {
 public:
  explicit TListBoxModel(const std::vector<std::string>& shown) : entries(shown) {}
  const std::vector<std::string>& entries;

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(entries.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= entries.size()) {
      return {};
    }
    return QFile::decodeName(QByteArray::fromStdString(entries[size_t(index.row())]));
  }
  // Qt's views hear of a change before and after it.
  void Changing(bool inserted, int row) {
    if (inserted) {
      beginInsertRows(QModelIndex(), row, row);
    } else {
      beginResetModel();
    }
  }
  void Changed(bool inserted) {
    if (inserted) {
      endInsertRows();
    } else {
      endResetModel();
    }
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
      model_(std::make_unique<TListBoxModel>(entries_)),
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

void TListBox::EntriesChanging(TEntriesChange change, int row) {
  model_->Changing(change == TEntriesChange::Inserted, row);
}

void TListBox::EntriesChanged(TEntriesChange change, int) {
  model_->Changed(change == TEntriesChange::Inserted);
}

void TListBox::ApplyMultiSelect() {
  view_->setSelectionMode(multiSelect_ ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection);
}

void TListBox::ApplyItemHeight() { view_->doItemsLayout(); }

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

void TListBox::SetSelected(int index, bool selected) {
  if (index < 0 || index >= Items->Count()) return;
  const QModelIndex entry = model_->index(index);
  QItemSelectionModel* selection = view_->selectionModel();
  if (!multiSelect_ && selected) {
    selection->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
  } else {
    // select() leaves the current index where it is.
    selection->select(entry, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
  }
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
