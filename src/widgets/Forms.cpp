#include "widgets/Forms.h"

#include "widgets/Dispatch.h"
#include "widgets/ErrorBox.h"
#include "widgets/StdCtrls.h"

TApplication* Application = nullptr;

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

std::string TApplication::Title() const { return ApplicationTitle(); }

void TApplication::SetTitle(const std::string& title) { SetApplicationTitle(title); }

void TApplication::ShowException(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
    ShowErrorBox("Out of memory");
  } else {
    ShowErrorBox(e.what());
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
