#include "widgets/Forms.h"

#include "platform/Exception.h"
#include "widgets/Controls.h"
#include "widgets/Dispatch.h"
#include "widgets/ErrorBox.h"
#include "widgets/Menus.h"
#include "widgets/StdCtrls.h"

TApplication* Application = nullptr;

// --- TForm

TForm::~TForm() {
  // Controls go first: they take their windows off the form's.
  DestroyComponents();
  DestroyNativeWindow();
  if (Application != nullptr && Application->mainForm_ == this) {
    Application->mainForm_ = nullptr;
  }
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  borderIcons_ = icons;
  UpdateWindowFlags();
}

namespace {
// The forms shown modally now, the innermost last.
std::vector<TForm*> modalForms;
}  // namespace

// A dialog opened from another modal dialog is that one's for the while: it
// stays above it, takes the input from it, and hands the activation back to
// it when it closes (not to the main window, which that one keeps disabled).
// It is the main window's again afterwards, so that no form is destroyed with
// another's window.
int TForm::ShowModal() {
  modalResult_ = mrNone;
  TForm* const mainForm = Application != nullptr ? Application->mainForm_ : nullptr;
  TForm* const owner = !modalForms.empty() ? modalForms.back() : mainForm;
  const bool reowned = dialogWindow_ && mainForm != nullptr && owner != this && owner != mainForm;
  if (reowned) {
    SetNativeOwner(*owner);
    UpdateWindowFlags();
  }
  modalForms.push_back(this);
  struct TRestore {
    TForm* form;
    TForm* mainForm;
    bool reowned;
    ~TRestore() {
      modalForms.pop_back();
      if (reowned && mainForm->Handle() != nullptr) {
        form->SetNativeOwner(*mainForm);
        form->UpdateWindowFlags();
      }
    }
  } restore{this, mainForm, reowned};
  BeginModal();
  Show();
  // Showing it may have set the result already.
  if (modalResult_ == mrNone) {
    RunModalLoop();
  }
  EndModal();
  return modalResult_;
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  if (result != mrNone && modalLoop_ != nullptr) {
    QuitModalLoop();
  }
}

void TForm::Repaint() {
  ++wholeRepaints_;
  RepaintWindow();
}

void TForm::Invalidate() {
  ++wholeRepaints_;
  InvalidateWindow();
}

void TForm::PaintClient(TCanvas& canvas, const TRect& area) {
  canvas.FillRect(area, color_);
  for (TGraphicControl* control : graphics_) {
    if (control->Visible() && control->BoundsRect().Intersects(area)) {
      canvas.PushClip(control->BoundsRect().Intersected(area));
      control->Paint(canvas);
      canvas.PopClip();
    }
  }
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu == menu_) return;
  if (menu_ != nullptr) {
    menu_->DetachNative();
    menu_->form_ = nullptr;
  }
  if (menu != nullptr && menu->form_ != nullptr) menu->form_->SetMenu(nullptr);
  menu_ = menu;
  SetNativeMenu(menu);
  if (menu != nullptr) {
    menu->form_ = this;
    menu->AttachNative(*this);
  }
}

void TForm::MouseInput(TMouseAction action, TPoint at) {
  if (action == TMouseAction::Down) {
    mouseCapture_ = nullptr;
    for (auto i = graphics_.rbegin(); i != graphics_.rend(); ++i) {
      TGraphicControl* control = *i;
      if (control->OnMouseDown && control->Visible() && control->Enabled() &&
          control->BoundsRect().Contains(at)) {
        mouseCapture_ = control;
        break;
      }
    }
  }
  TGraphicControl* control = mouseCapture_;
  if (control == nullptr) return;
  if (action == TMouseAction::Up) mouseCapture_ = nullptr;
  const TMouseEvent& event = action == TMouseAction::Down   ? control->OnMouseDown
                             : action == TMouseAction::Move ? control->OnMouseMove
                                                            : control->OnMouseUp;
  if (event) {
    const int x = at.X - control->Left(), y = at.Y - control->Top();
    Dispatch([&event, control, x, y] { event(control, x, y); });
  }
}

void TForm::FilesDropped(const std::vector<std::string>& paths) {
  if (OnDropFiles && !paths.empty()) Dispatch([this, &paths] { OnDropFiles(this, paths); });
}

void TForm::AfterConstruction() { DispatchEvent(OnCreate, this); }

TButton* TForm::FindButton(bool (*test)(const TButton&)) const {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* button = dynamic_cast<TButton*>(Components(i));
    if (button != nullptr && test(*button) && button->Visible() && button->Enabled()) {
      return button;
    }
  }
  return nullptr;
}

bool TForm::DialogKey(bool enter, THandle focus) {
  TButton* button = nullptr;
  if (enter) {
    for (int i = 0; i < ComponentCount() && button == nullptr; ++i) {
      auto* candidate = dynamic_cast<TButton*>(Components(i));
      if (candidate != nullptr && candidate->Handle() == focus && candidate->Enabled()) {
        button = candidate;
      }
    }
    if (button == nullptr) {
      button = FindButton([](const TButton& b) { return b.Default(); });
    }
  } else {
    button = FindButton([](const TButton& b) { return b.Cancel(); });
  }
  if (button == nullptr) {
    return false;
  }
  Dispatch([button] { button->Click(); });
  return true;
}

// Nothing to prepare: the constructor made the back end ready.
void TApplication::Initialize() {}

std::string TApplication::Title() const { return ApplicationTitle(); }

void TApplication::SetTitle(const std::string& title) { SetApplicationTitle(title); }

void TApplication::ShowException(const std::exception& e) { ShowErrorBox(ExceptionMessage(e)); }

void TApplication::FormCreated(TForm* form) {
  if (mainForm_ == nullptr) {
    mainForm_ = form;
  } else if (mainForm_->Handle() != nullptr) {
    // Later forms are dialogs of the main window: they stay above it.
    form->dialogWindow_ = true;
    form->SetNativeOwner(*mainForm_);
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
  RunEventLoop();
  running_ = false;
}

void TApplication::Terminate() {
  if (running_) {
    QuitEventLoop();
  }
}

// The close box: a modal form ends its loop as Cancel; the main form ends the
// program.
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
