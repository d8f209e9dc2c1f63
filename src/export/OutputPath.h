// The output path for a source picture: the source's drive, directory and name,
// the name followed by suffix, and the extension extension (given without its
// dot, always written in lower case). Both '\' and '/' separate components on
// every system; drive and directory bytes are kept as they are. Touches no file.
#pragma once

#include <string>

std::string OutputPath(const std::string& source, const std::string& suffix, const std::string& extension);

// The last component of OutputPath(source, suffix, extension): the output's
// name in any directory.
std::string OutputName(const std::string& source, const std::string& suffix, const std::string& extension);

// The picture's name as the tape's blocks have it: the last component of the
// path ('\' or '/' on every system, after a drive), up to its last dot.
std::string PictureName(const std::string& source);
