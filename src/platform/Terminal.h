// The little the command line's progress line needs to know of the terminal
// (TerminalPosix.cpp, TerminalWin32.cpp).
#pragma once

#include <cstdio>
#include <string_view>

bool IsTerminal(std::FILE* stream);

// Columns of the terminal behind stream; 80 when it does not say.
int TerminalWidth(std::FILE* stream);

// Writes text (bytes in the system's code page, UTF-8 on Linux and in the
// Windows programs) to stream. A Windows console gets it as UTF-16
// (WriteConsoleW), so that names beyond ASCII show as their characters
// whatever the console's own code page, with the terminal's escape sequences
// on; elsewhere (a file, a pipe, a POSIX terminal) the bytes as they are.
void WriteText(std::FILE* stream, std::string_view text);
