#include "widgets/Dispatch.h"

#include "platform/Exception.h"
#include "widgets/ErrorBox.h"

void Dispatch(const std::function<void()>& action) noexcept {
  // Showing the box may itself fail (no memory for the box); then the error
  // is dropped rather than let out into the back end's event loop.
  try {
    try {
      action();
    } catch (...) {
      ShowErrorBox(CurrentExceptionMessage());
    }
  } catch (...) {
  }
}

void DispatchEvent(const TNotifyEvent& event, TObject* sender) noexcept {
  if (event) {
    Dispatch([&] { event(sender); });
  }
}
