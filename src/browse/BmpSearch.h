// The BMP pictures of a directory, as the file list takes them: every entry
// whose name matches "*.bmp" without regard to case, that is not a directory
// (links followed) and whose size is not zero. Hidden files are included.
// Names are returned as bytes, in the order the system reports them; a
// directory that cannot be read gives an empty list.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> FindBmpFiles(const std::string& directory);

// The same search for "*.png": the PNG pictures the command line adds to a
// directory's BMP files.
std::vector<std::string> FindPngFiles(const std::string& directory);

// The same search for "*.jpg" and "*.jpeg": the JPEG pictures the command line
// adds too.
std::vector<std::string> FindJpegFiles(const std::string& directory);

// Whether name matches "*.bmp" as the search above takes it; whether it
// matches any of the searches' patterns (for a name the system could not give,
// DirectorySearch.h).
bool IsBmpName(const std::string& name);
bool IsPictureName(const std::string& name);
