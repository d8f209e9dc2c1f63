// The console's Ctrl+C, Ctrl+Break and close events on Windows: the listed
// temporaries go, then the program ends with STATUS_CONTROL_C_EXIT, the
// status the system's own handler ends a console program with. The handler
// runs on a thread of its own, which the system starts for each event.
#include "platform/Interrupt.h"
#include "platform/TemporaryFile.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> ending{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  if (ending.exchange(true)) {
    for (;;) Sleep(INFINITE);  // the first event ends the program
  }
  RemoveListedTemporaries(RemoveAbandoned);
  ExitProcess(DWORD(STATUS_CONTROL_C_EXIT));
}

}  // namespace

void RemoveTemporariesWhenInterrupted() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
