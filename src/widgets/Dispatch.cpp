#include "widgets/Dispatch.h"

#include "widgets/ErrorBox.h"

#include <exception>
#include <new>

void Dispatch(const std::function<void()>& action) noexcept {
  // Showing the box may itself fail (no memory for the box); then the error
  // is dropped rather than let out into Qt.
  try {
    try {
      action();
    } catch (const std::bad_alloc&) {
      ShowErrorBox("Out of memory");
    } catch (const std::exception& e) {
      ShowErrorBox(e.what());
    } catch (...) {
      ShowErrorBox("Unknown error");
    }
  } catch (...) {
  }
}

void DispatchEvent(const TNotifyEvent& event, TObject* sender) noexcept {
  if (event) {
    Dispatch([&] { event(sender); });
  }
}
