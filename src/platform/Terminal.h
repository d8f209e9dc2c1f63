// The little the command line's progress line needs to know of the terminal
// (TerminalPosix.cpp, TerminalWin32.cpp).
#pragma once

#include <cstdio>

bool IsTerminal(std::FILE* stream);

// Columns of the terminal behind stream; 80 when it does not say.
int TerminalWidth(std::FILE* stream);
