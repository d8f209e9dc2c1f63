// The one door through which events reach the program. Each back end (Qt,
// Win32) calls into the program only through Dispatch: an Exception or any
// other error thrown by a handler is caught here and shown in the error box
// (std::bad_alloc as "Out of memory"), and the event loop goes on. No
// exception reaches the back end's event loop.
//
// Which changes raise events: a user's action (click, key, drag) raises the
// control's event through Dispatch. A setter called by the program
// (TTrackBar::SetPosition, TButton::Click) raises the event only on a real
// change, at once, by calling the handler directly, so an error in it travels
// out through the setter to the handler that called it, as any other error.
#pragma once

#include "widgets/Classes.h"

#include <functional>

void Dispatch(const std::function<void()>& action) noexcept;

// Runs event(sender) through Dispatch when a handler is set.
void DispatchEvent(const TNotifyEvent& event, TObject* sender) noexcept;
