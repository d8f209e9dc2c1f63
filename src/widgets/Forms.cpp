#include "widgets/Forms.h"

#include "widgets/Controls.h"
#include "widgets/Dispatch.h"
#include "widgets/ErrorBox.h"
#include "widgets/StdCtrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

TApplication* Application = nullptr;

// The form's window: its client area is the window itself.
class TFormWindow : public QWidget {
 public:
  explicit TFormWindow(TForm& form) : form_(form) {
    // The paint fills the whole area itself; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    form_.PaintClient(painter, event->rect());
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
      QWidget::keyPressEvent(event);
    } else if (form_.DialogKey(event->key())) {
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
  delete window_.data();
  if (Application != nullptr && Application->mainForm_ == this) {
    Application->mainForm_ = nullptr;
  }
}

QWidget* TForm::Handle() const { return window_; }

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

void TForm::SetIcon(const QIcon& icon) { window_->setWindowIcon(icon); }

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
    QEventLoop loop;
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

bool TForm::CloseRequested() {
  if (modalLoop_ != nullptr) {
    SetModalResult(mrCancel);
    return false;  // ShowModal hides the form
  }
  if (Application != nullptr && Application->mainForm_ == this) {
    Application->Terminate();
  }
  return true;
}

void TForm::Repaint() {
  ++wholeRepaints_;
  window_->repaint();
}

void TForm::Invalidate() {
  ++wholeRepaints_;
  window_->update();
}

void TForm::InvalidateArea(const QRect& area) {
  pending_ += area;
  window_->update(area);
}

// Painting the region synchronously leaves none of it for the update Qt has
// posted.
void TForm::Update() {
  if (!pending_.isEmpty()) {
    window_->repaint(pending_);
  }
}

void TForm::AfterConstruction() { DispatchEvent(OnCreate, this); }

void TForm::PaintClient(QPainter& painter, const QRect& area) {
  pending_ -= area;
  painter.fillRect(area, ToQColor(color_));
  for (TGraphicControl* control : graphics_) {
    if (control->Visible() && control->BoundsRect().intersects(area)) {
      painter.save();
      painter.setClipRect(control->BoundsRect().intersected(area));
      control->Paint(painter);
      painter.restore();
    }
  }
}

TButton* TForm::FindButton(bool (*test)(const TButton&)) const {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* button = dynamic_cast<TButton*>(Components(i));
    if (button != nullptr && test(*button) && button->Visible() && button->Enabled()) {
      return button;
    }
  }
  return nullptr;
}

bool TForm::DialogKey(int key) {
  TButton* button = nullptr;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    QWidget* focus = window_->focusWidget();
    for (int i = 0; i < ComponentCount() && button == nullptr; ++i) {
      auto* candidate = dynamic_cast<TButton*>(Components(i));
      if (candidate != nullptr && candidate->Handle() == focus && candidate->Enabled()) {
        button = candidate;
      }
    }
    if (button == nullptr) {
      button = FindButton([](const TButton& b) { return b.Default(); });
    }
  } else if (key == Qt::Key_Escape) {
    button = FindButton([](const TButton& b) { return b.Cancel(); });
  }
  if (button == nullptr) {
    return false;
  }
  Dispatch([button] { button->Click(); });
  return true;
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
      qtApplication_ = std::make_unique<QApplication>(fallbackArgc, fallbackArgv);
    } else {
      qtApplication_ = std::make_unique<QApplication>(argc, argv);
    }
  }
  title_ = ApplicationTitleFor(QCoreApplication::applicationFilePath().toStdString());
  Application = this;
}

TApplication::~TApplication() {
  DestroyComponents();  // the forms, newest first, while Qt still runs
  if (Application == this) {
    Application = nullptr;
  }
}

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

void TApplication::ShowException(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
    ShowErrorBox("Out of memory");
  } else {
    ShowErrorBox(e.what());
  }
}
