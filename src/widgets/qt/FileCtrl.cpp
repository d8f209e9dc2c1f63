#include "widgets/FileCtrl.h"

#include "widgets/Dispatch.h"
#include "widgets/qt/QtNative.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
constexpr int kPicture = 16;  // pictures are 16 x 16
constexpr int kIndent = 12;   // per level
constexpr int kGap = 4;       // between picture and text

QString Shown(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

QPixmap NewPicture() {
  QPixmap pixmap(kPicture, kPicture);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A manila folder. Closed: its front covers it whole. Open: the back shows
// darker with a sheet in it, the front flap tilted forward.
QPixmap FolderPicture(bool open) {
  QPixmap pixmap = NewPicture();
  QPainter p(&pixmap);
  const QColor outline(128, 96, 0), back(200, 150, 32), front(248, 216, 96);
  p.setPen(outline);
  if (!open) {
    p.setBrush(front);
    p.drawPolygon(QPolygon({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}));
    p.drawLine(2, 6, 13, 6);
    return pixmap;
  }
  p.setBrush(back);
  p.drawPolygon(QPolygon({{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 13}, {1, 13}}));
  p.setPen(QColor(128, 128, 128));
  p.setBrush(Qt::white);
  p.drawRect(3, 6, 8, 4);
  p.setPen(outline);
  p.setBrush(front);
  p.drawPolygon(QPolygon({{4, 8}, {15, 8}, {12, 13}, {1, 13}}));
  return pixmap;
}

QPixmap DrivePicture(TDriveKind kind) {
  QPixmap pixmap = NewPicture();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, kind == TDriveKind::CdRom);
  const QColor dark(64, 64, 64), metal(192, 192, 192);
  switch (kind) {
    case TDriveKind::Fixed:  // a disk's case with its light
      p.setPen(dark);
      p.setBrush(metal);
      p.drawRect(1, 5, 13, 6);
      p.fillRect(10, 8, 2, 2, QColor(0, 192, 0));
      break;
    case TDriveKind::Removable:  // a memory stick: body and plug
      p.setPen(dark);
      p.setBrush(QColor(32, 64, 160));
      p.drawRect(1, 5, 9, 6);
      p.setBrush(metal);
      p.drawRect(10, 6, 4, 4);
      break;
    case TDriveKind::Network:  // a disk on a cable
      p.setPen(dark);
      p.setBrush(metal);
      p.drawRect(2, 1, 11, 6);
      p.fillRect(10, 3, 2, 2, QColor(0, 192, 0));
      p.drawLine(7, 8, 7, 12);
      p.drawLine(1, 13, 14, 13);
      break;
    case TDriveKind::CdRom:  // a disc with its hole
      p.setPen(dark);
      p.setBrush(QColor(208, 216, 232));
      p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
      break;
    case TDriveKind::Ram:  // a chip with its pins
      p.setPen(dark);
      p.setBrush(QColor(32, 96, 32));
      p.drawRect(1, 4, 13, 8);
      for (int x = 2; x <= 13; x += 3) {
        p.drawLine(x, 2, x, 3);
        p.drawLine(x, 13, x, 14);
      }
      break;
  }
  return pixmap;
}
}  // namespace

// --- TDirectoryListBox

// Shows the list's own entries.
class TDirectoryListModel : public QAbstractListModel {
 public:
  explicit TDirectoryListModel(const std::vector<TDirectoryItem>& entries) : items(entries) {}
  const std::vector<TDirectoryItem>& items;
  const QPixmap openFolder = FolderPicture(true);
  const QPixmap closedFolder = FolderPicture(false);

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(items.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || size_t(index.row()) >= items.size()) return {};
    const TDirectoryItem& item = items[size_t(index.row())];
    if (role == Qt::DisplayRole) return Shown(item.name);
    if (role == Qt::DecorationRole) return item.open ? openFolder : closedFolder;
    return {};
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }
};

namespace {
// Indent, picture, then the name; the highlight and focus frame cover the name
// only, as a directory list draws them.
class TDirectoryItemDelegate : public QStyledItemDelegate {
 public:
  TDirectoryItemDelegate(const TDirectoryListModel& model, const int& height, QObject* parent)
      : QStyledItemDelegate(parent), model_(model), height_(height) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect text = TextRect(option, index, QRect(0, 0, 0, height_));
    return QSize(text.right() + 1 + kGap, height_);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const size_t row = size_t(index.row());
    if (row >= model_.items.size()) return;
    const TDirectoryItem& item = model_.items[row];
    const QRect& area = option.rect;
    const int left = area.left() + 2 + item.level * kIndent;
    painter->drawPixmap(left, area.top() + (area.height() - kPicture) / 2,
                        item.open ? model_.openFolder : model_.closedFolder);
    const QRect text = TextRect(option, index, area);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (selected) painter->fillRect(text, option.palette.color(group, QPalette::Highlight));
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      Shown(item.name));
    if (option.state & QStyle::State_HasFocus) {
      QPen pen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
      pen.setStyle(Qt::DotLine);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(text.adjusted(0, 0, -1, -1));
    }
  }

 private:
  QRect TextRect(const QStyleOptionViewItem& option, const QModelIndex& index, const QRect& area) const {
    const size_t row = size_t(index.row());
    if (row >= model_.items.size()) return QRect(area.topLeft(), QSize(0, area.height()));
    const TDirectoryItem& item = model_.items[row];
    const int left = area.left() + 2 + item.level * kIndent + kPicture + kGap;
    const int width = QFontMetrics(option.font).horizontalAdvance(Shown(item.name)) + 4;
    return QRect(left, area.top() + 1, width, std::max(area.height() - 2, 0));
  }

  const TDirectoryListModel& model_;
  const int& height_;
};
}  // namespace

class TDirectoryListWidget : public QListView {
 public:
  explicit TDirectoryListWidget(TDirectoryListBox& owner) : owner_(owner) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
      QListView::mouseDoubleClickEvent(event);
      return;
    }
    event->accept();
    const int row = index.row();
    Dispatch([this, row] { owner_.OpenItem(row); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        event->ignore();  // the form's: Default and Cancel buttons
        return;
      default:
        QListView::keyPressEvent(event);
    }
  }
  void showEvent(QShowEvent* event) override {
    QListView::showEvent(event);
    if (!owner_.read_) Dispatch([this] { owner_.FirstShown(); });
  }

 private:
  TDirectoryListBox& owner_;
};

TDirectoryListBox::TDirectoryListBox(TComponent* owner)
    : TWinControl(owner),
      directory_(WorkingDirectory()),
      model_(std::make_unique<TDirectoryListModel>(items_)),
      view_(new TDirectoryListWidget(*this)) {
  view_->setModel(model_.get());
  view_->setItemDelegate(new TDirectoryItemDelegate(*model_, itemHeight_, view_));
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setAutoFillBackground(true);
  SetHandle(view_);
}

TDirectoryListBox::~TDirectoryListBox() {
  if (driveBox_ != nullptr) driveBox_->dirList_ = nullptr;
  delete Handle();  // the view lets go of the model before the model goes
}

int TDirectoryListBox::ItemIndex() const {
  const QModelIndex current = view_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TDirectoryListBox::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) {
    view_->selectionModel()->clear();
    return;
  }
  const QModelIndex entry = model_->index(index);
  view_->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
  view_->scrollTo(entry);
}

void TDirectoryListBox::ShowItems() { model_->Reset(); }

void TDirectoryListBox::SetItemHeight(int height) {
  itemHeight_ = height;
  view_->doItemsLayout();
}

// --- TDriveComboBox

class TDriveComboWidget : public QComboBox {
 public:
  explicit TDriveComboWidget(TDriveComboBox& owner) : owner_(owner) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QComboBox::showEvent(event);
    if (!owner_.listed_) Dispatch([this] { owner_.FirstShown(); });
  }

 private:
  TDriveComboBox& owner_;
};

TDriveComboBox::TDriveComboBox(TComponent* owner) : TWinControl(owner), combo_(new TDriveComboWidget(*this)) {
  combo_->setEditable(false);
  combo_->setIconSize(QSize(kPicture, kPicture));
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // activated: the user's choice only, never the program's setCurrentIndex.
  QObject::connect(combo_, &QComboBox::activated,
                   [this](int index) { Dispatch([this, index] { ChooseDrive(index); }); });
  SetHandle(combo_);
}

TDriveComboBox::~TDriveComboBox() {
  if (dirList_ != nullptr) dirList_->driveBox_ = nullptr;
}

void TDriveComboBox::ShowDrives() {
  combo_->clear();
  for (const TDrive& drive : drives_)
    combo_->addItem(QIcon(DrivePicture(drive.kind)), Shown(DriveText(drive)));
}

void TDriveComboBox::ShowDrive(int index) { combo_->setCurrentIndex(index); }

int TDriveComboBox::ItemIndex() const { return combo_->currentIndex(); }
