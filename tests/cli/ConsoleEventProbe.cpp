// The least program that takes the console's events: it says it is ready by
// creating the file it is given, then waits. A Ctrl+C or Ctrl+Break that
// reaches it ends it with kProbeGotEvent + the event; one that does not lets
// it end with 0 after a while.
#include "cli/ConsoleEventProbe.h"

#include <windows.h>

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) { ExitProcess(kProbeGotEvent + event); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  const HANDLE ready =
      CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 3;
  CloseHandle(ready);
  Sleep(kProbeWaitMilliseconds);
  return 0;
}
