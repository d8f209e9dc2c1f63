// SIGINT and SIGTERM on POSIX: the listed temporaries go, then the program
// ends with 128 + the signal, as a shell reports a program the signal ended.
#include "platform/Interrupt.h"
#include "platform/TemporaryFile.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<bool> ending{false};

extern "C" void OnInterrupt(int signal) {
  // A second signal, on another thread, waits for the first to end the program.
  if (ending.exchange(true)) {
    for (;;) ::pause();
  }
  RemoveListedTemporaries(RemoveAbandoned);
  ::_exit(128 + signal);
}

}  // namespace

void RemoveTemporariesWhenInterrupted() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  for (const int signal : {SIGINT, SIGTERM}) {
    // A signal that the starting shell ignores (a background job's SIGINT) stays ignored.
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}
