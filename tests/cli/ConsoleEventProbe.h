// What the console event probe and the test that starts it agree on.
#pragma once

constexpr unsigned kProbeGotEvent = 40;             // its status: this + the event it got
constexpr unsigned kProbeWaitMilliseconds = 20000;  // how long it waits for one
