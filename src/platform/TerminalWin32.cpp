// A console is the terminal on Windows; a stream redirected to a file or a
// pipe has no console buffer and so no width.
#include "platform/Terminal.h"

#include <io.h>
#include <windows.h>

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

int TerminalWidth(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (GetConsoleScreenBufferInfo(handle, &info)) return info.srWindow.Right - info.srWindow.Left + 1;
  return 80;
}
