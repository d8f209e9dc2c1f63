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

TForm::~TForm() {
  // Controls go first: they take their widgets off the window.
  DestroyComponents();
  delete window_;
  if (Application != nullptr && Application->mainForm_ == this) {
    Application->mainForm_ = nullptr;
  }
}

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

void TForm::SetBorderIcons(TBorderIcons icons) {
  borderIcons_ = icons;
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

int TForm::ShowModal() {
  modalResult_ = mrNone;
  window_->setWindowModality(Qt::ApplicationModal);
  Show();
  if (modalResult_ == mrNone) {
    TModalLoop loop;
    modalLoop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
  }
  window_->hide();
  window_->setWindowModality(Qt::NonModal);
  return modalResult_;
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  if (result != mrNone && modalLoop_ != nullptr) {
    modalLoop_->quit();
  }
}

void TForm::Repaint() {
  ++wholeRepaints_;
  window_->repaint();
}

void TForm::Invalidate() {
  ++wholeRepaints_;
  window_->update();
}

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

void TForm::PaintClient(TCanvas& canvas, const TRect& area) {
  QPainter& painter = *canvas.Handle();
  painter.fillRect(ToQRect(area), ToQColor(color_));
  for (TGraphicControl* control : graphics_) {
    if (control->Visible() && control->BoundsRect().Intersects(area)) {
      painter.save();
      painter.setClipRect(ToQRect(control->BoundsRect().Intersected(area)));
      control->Paint(canvas);
      painter.restore();
    }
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

void TApplication::Initialize() {}

void TApplication::FormCreated(TForm* form) {
  if (mainForm_ == nullptr) {
    mainForm_ = form;
  } else if (mainForm_->Handle() != nullptr) {
    // Later forms are dialogs of the main window: they stay above it.
    form->dialogWindow_ = true;
    form->window_->setParent(mainForm_->Handle());
    form->UpdateWindowFlags();
  }
  form->AfterConstruction();
}

void TApplication::Run() {
  if (mainForm_ == nullptr) {
    return;
  }
  running_ = true;
  mainForm_->Show();
  QApplication::exec();
  running_ = false;
}

void TApplication::Terminate() {
  if (running_) {
    QCoreApplication::quit();
  }
}
