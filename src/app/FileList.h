// The file list Files: the BMP files of one directory; choosing one loads it.
#pragma once

#include <string>

// Lists the BMP files of directory in Files (sorted), remembers directory in
// CurrentDir exactly as given, makes the first entry current and loads it.
void ListBmpFiles(const std::string& directory);
