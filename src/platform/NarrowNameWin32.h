// File names from the wide (W) searches as the ANSI (A) functions' bytes. With
// UTF-8 as the A code page (the manifest's, Windows 10 1903 and later) every
// name converts. Before that, a name the code page cannot hold would come back
// from the A search under a best-fit substitute ("Omega.bmp" for "Ωmega.bmp"),
// the name of another file or of none: such names are left out of a listing
// and noted, never handed on.
#pragma once

#include <string>

// True with name set when wide converts exactly; false when it does not
// (shown then holds it with '?' in place of what the code page lacks).
bool NarrowName(const wchar_t* wide, std::string& name, std::string& shown);
// Notes a name left out of a listing of directory (shown as above).
void NoteUnrepresentableName(const std::string& directory, const std::string& shown);
// directory in the A code page as the W functions take it; empty when it does
// not convert.
std::wstring WidenPath(const std::string& path);
