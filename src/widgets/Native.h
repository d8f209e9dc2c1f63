// What the neutral half of the widget layer asks of its back end, beside the
// classes' own members.
#pragma once

#include <string>

// The running executable's path as the system gives it; empty when unknown.
std::string ExecutablePath();

// The system's message box with a stop icon and one OK button, above the
// active window; returns once it is closed. Does nothing without a window system.
void ShowNativeErrorBox(const std::string& title, const std::string& text);
