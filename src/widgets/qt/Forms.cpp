#include "widgets/Forms.h"

#include "widgets/Controls.h"
#include "widgets/Dispatch.h"
#include "widgets/ErrorBox.h"
#include "widgets/StdCtrls.h"
#include "widgets/qt/QtNative.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QWidget>

class TNativeApplication : public QApplication {
 public:
  using QApplication::QApplication;
};

class TModalLoop : public QEventLoop {};

// The form's window: its client area is the window itself.
class TFormWindow : public QWidget {
 public:
  explicit TFormWindow(TForm& form) : form_(form) {
    // The paint fills the whole area itself; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  ~TFormWindow() override { form_.window_ = nullptr; }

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

 private:
  TForm& form_;
};

// --- TForm

TForm::TForm(TComponent* owner) : TComponent(owner), window_(new TFormWindow(*this)) { UpdateWindowFlags(); }

void TForm::DestroyNativeWindow() { delete window_; }

THandle TForm::Handle() const { return window_; }

void TForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  window_->setWindowTitle(QString::fromStdString(caption));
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
  const bool visible = window_->isVisible();
  window_->setWindowFlags(flags);
  if (visible) {
    window_->show();
  }
}

// Parented to the owner's window, it stays above it; UpdateWindowFlags, run
// next, keeps it a window of its own.
void TForm::SetNativeOwner(TForm& owner) { window_->setParent(owner.Handle()); }

void TForm::SetColor(TColor color) {
  color_ = color;
  window_->update();
}

void TForm::SetIcon(const TIcon& icon) { window_->setWindowIcon(ToQIcon(icon)); }

void TForm::Show() {
  if (!shownBefore_) {
    shownBefore_ = true;
    if (position_ == poScreenCenter) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window_->move(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
      }
    }
    // The first control in keyboard order takes the focus, as it does when
    // the window is activated.
    if (window_->focusWidget() == nullptr) {
      for (QWidget* next = window_->nextInFocusChain(); next != window_; next = next->nextInFocusChain()) {
        if (next->window() == window_ && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled() &&
            !next->isHidden()) {
          next->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
  }
  window_->show();
  window_->activateWindow();
}

void TForm::Hide() { window_->hide(); }

bool TForm::Visible() const { return window_->isVisible(); }

void TForm::Close() { window_->close(); }

void TForm::BeginModal() { window_->setWindowModality(Qt::ApplicationModal); }

void TForm::RunModalLoop() {
  TModalLoop loop;
  modalLoop_ = &loop;
  loop.exec(QEventLoop::DialogExec);
  modalLoop_ = nullptr;
}

void TForm::QuitModalLoop() { modalLoop_->quit(); }

void TForm::EndModal() {
  window_->hide();
  window_->setWindowModality(Qt::NonModal);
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
