#include "widgets/Forms.h"

#include "widgets/Controls.h"
#include "widgets/Dispatch.h"
#include "widgets/ErrorBox.h"
#include "widgets/StdCtrls.h"
#include "widgets/qt/QtNative.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

class TNativeApplication : public QApplication {
 public:
  using QApplication::QApplication;
};

class TModalLoop : public QEventLoop {};

namespace {
// Dropped local files and folders as the system's bytes.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}

bool TakesDrop(TForm& form, const QMimeData* data) { return form.OnDropFiles && !DroppedPaths(data).empty(); }
}  // namespace

// The window of a form with a menu bar: the bar above, the form's client area
// below it at its own size, so the window grows by the bar's height. The close
// box and drops on the bar go to the client area's window, as if it had them.
class TMenuFrame : public QWidget {
 public:
  explicit TMenuFrame(QWidget* client) : client_(client) {
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(client);
  }

 protected:
  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::Close:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        QCoreApplication::sendEvent(client_, event);
        return true;
      default:
        return QWidget::event(event);
    }
  }

 private:
  QWidget* client_;
};

// The form's window: its client area is the window itself (or, with a menu
// bar, the part of a TMenuFrame below the bar).
class TFormWindow : public QWidget {
 public:
  explicit TFormWindow(TForm& form) : form_(form) {
    // The paint fills the whole area itself; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
  }
  ~TFormWindow() override { form_.window_ = nullptr; }

  // The top-level window: itself, or its menu frame.
  QWidget* Top() { return frame != nullptr ? frame : this; }
  QWidget* frame = nullptr;

  // What graphic controls asked to have painted and no paint has covered yet.
  QRegion pending;

 protected:
  void paintEvent(QPaintEvent* event) override {
    pending -= event->region();
    QPainter painter(this);
    TCanvas canvas(&painter);
    form_.PaintClient(canvas, ToTRect(event->rect()));
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
      QWidget::keyPressEvent(event);
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                event->key() == Qt::Key_Escape) &&
               form_.DialogKey(event->key() != Qt::Key_Escape, focusWidget())) {
      event->accept();
    } else {
      QWidget::keyPressEvent(event);
    }
  }
  void closeEvent(QCloseEvent* event) override {
    if (form_.CloseRequested()) {
      event->accept();
    } else {
      event->ignore();
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) form_.MouseInput(TForm::TMouseAction::Down, At(event));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (event->buttons() & Qt::LeftButton) form_.MouseInput(TForm::TMouseAction::Move, At(event));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) form_.MouseInput(TForm::TMouseAction::Up, At(event));
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (TakesDrop(form_, event->mimeData())) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    event->acceptProposedAction();
    form_.FilesDropped(DroppedPaths(event->mimeData()));
  }

 private:
  static TPoint At(const QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
  }
  TForm& form_;
};

// --- TForm

TForm::TForm(TComponent* owner) : TComponent(owner), window_(new TFormWindow(*this)) { UpdateWindowFlags(); }

void TForm::DestroyNativeWindow() {
  if (window_ != nullptr) delete window_->Top();  // a menu frame takes its client along
}

THandle TForm::Handle() const { return window_; }

void TForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  window_->Top()->setWindowTitle(QString::fromStdString(caption));
}

int TForm::ClientWidth() const { return window_->width(); }
int TForm::ClientHeight() const { return window_->height(); }

void TForm::SetClientWidth(int width) {
  if (borderStyle_ == bsDialog || borderStyle_ == bsSingle) {
    window_->setFixedWidth(width);
  } else {
    window_->resize(width, window_->height());
  }
}

void TForm::SetClientHeight(int height) {
  if (borderStyle_ == bsDialog || borderStyle_ == bsSingle) {
    window_->setFixedHeight(height);
  } else {
    window_->resize(window_->width(), height);
  }
}

void TForm::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  if (style == bsDialog || style == bsSingle) {
    window_->setFixedSize(window_->size());
  } else {
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  UpdateWindowFlags();
}

void TForm::UpdateWindowFlags() {
  Qt::WindowFlags flags = dialogWindow_ ? Qt::Dialog : Qt::Window;
  if (borderStyle_ == bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      // A dialog frame carries only the close box.
      if (borderStyle_ != bsDialog) {
        if (borderIcons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
        if (borderIcons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
      }
    }
  }
  QWidget* top = window_->Top();
  const bool visible = top->isVisible();
  top->setWindowFlags(flags);
  if (visible) {
    top->show();
  }
}

// Parented to the owner's window, it stays above it; UpdateWindowFlags, run
// next, keeps it a window of its own.
void TForm::SetNativeOwner(TForm& owner) { window_->Top()->setParent(owner.Handle()); }

void TForm::SetColor(TColor color) {
  color_ = color;
  window_->update();
}

void TForm::SetIcon(const TIcon& icon) { window_->Top()->setWindowIcon(ToQIcon(icon)); }

void TForm::Show() {
  QWidget* top = window_->Top();
  if (!shownBefore_) {
    shownBefore_ = true;
    if (top->layout() != nullptr) top->layout()->activate();
    // Centred on the screen's available area: a window larger than the area
    // keeps its title bar and menu on it.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (position_ == poScreenCenter && screen != nullptr) {
      const QRect area = screen->availableGeometry();
      QPoint place = area.center() - QPoint(top->width() / 2, top->height() / 2);
      place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - top->width())));
      place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - top->height())));
      top->move(place);
    }
    // The first control in keyboard order takes the focus, as it does when
    // the window is activated.
    if (window_->focusWidget() == nullptr) {
      for (QWidget* next = window_->nextInFocusChain(); next != window_; next = next->nextInFocusChain()) {
        if (next->window() == top && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled() &&
            !next->isHidden()) {
          next->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
  }
  top->show();
  top->activateWindow();
}

void TForm::Hide() { window_->Top()->hide(); }

bool TForm::Visible() const { return window_->Top()->isVisible(); }

void TForm::Close() { window_->Top()->close(); }

void TForm::BeginModal() { window_->Top()->setWindowModality(Qt::ApplicationModal); }

void TForm::RunModalLoop() {
  TModalLoop loop;
  modalLoop_ = &loop;
  loop.exec(QEventLoop::DialogExec);
  modalLoop_ = nullptr;
}

void TForm::QuitModalLoop() { modalLoop_->quit(); }

// The window it stays above (its owner: the main window, or the modal dialog
// it was opened from) takes the activation back, as on the other systems.
void TForm::EndModal() {
  QWidget* top = window_->Top();
  top->hide();
  top->setWindowModality(Qt::NonModal);
  if (QWidget* owner = top->parentWidget()) {
    if (owner->window()->isVisible()) owner->window()->activateWindow();
  }
}

// The first menu puts the client area into a frame of its own, with the bar
// above it; the frame stays for the form's life (without a menu, the bar is
// just gone).
void TForm::SetNativeMenu(TMainMenu* menu) {
  if (menu == nullptr || window_->Top() != window_) return;
  const bool visible = window_->isVisible();
  const QPoint place = window_->pos();
  const QIcon icon = window_->windowIcon();
  const Qt::WindowModality modality = window_->windowModality();
  auto* frame = new TMenuFrame(window_);
  window_->frame = frame;
  frame->setWindowTitle(QString::fromStdString(caption_));
  frame->setWindowIcon(icon);
  frame->setWindowModality(modality);
  frame->move(place);
  window_->show();
  UpdateWindowFlags();
  frame->layout()->activate();
  if (visible) frame->show();
}

void TForm::RepaintWindow() { window_->repaint(); }

void TForm::InvalidateWindow() { window_->update(); }

void TForm::InvalidateArea(const TRect& area) {
  if (window_ != nullptr) {
    window_->pending += ToQRect(area);
    window_->update(ToQRect(area));
  }
}

// Painting that region synchronously leaves none of it to the paint Qt has
// scheduled for it.
void TForm::Update() {
  if (window_ != nullptr && !window_->pending.isEmpty()) {
    window_->repaint(window_->pending);
  }
}

// --- TApplication

namespace {
int fallbackArgc = 1;
char fallbackName[] = "velmora";
char* fallbackArgv[] = {fallbackName, nullptr};
}  // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
  if (QCoreApplication::instance() == nullptr) {
    if (argc < 1 || argv == nullptr) {
      native_ = std::make_unique<TNativeApplication>(fallbackArgc, fallbackArgv);
    } else {
      native_ = std::make_unique<TNativeApplication>(argc, argv);
    }
  }
  SetApplicationTitle(ApplicationTitleFor(QCoreApplication::applicationFilePath().toStdString()));
  Application = this;
}

TApplication::~TApplication() {
  DestroyComponents();  // the forms, newest first, while Qt still runs
  if (Application == this) {
    Application = nullptr;
    SetApplicationTitle("");
  }
}

void TApplication::SetIcon(const TIcon& icon) { QApplication::setWindowIcon(ToQIcon(icon)); }

void TApplication::RunEventLoop() { QApplication::exec(); }

void TApplication::QuitEventLoop() { QCoreApplication::quit(); }
