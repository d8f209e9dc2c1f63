// The file list Files: the BMP files of one directory; choosing one loads it.
#pragma once

#include <string>

// Lists the BMP files of directory in Files (sorted), with its PNG and JPEG
// files too when "List PNG and JPEG too" is checked, remembers directory in
// CurrentDir exactly as given, makes the first entry current and loads it.
void ListBmpFiles(const std::string& directory);

// What Open picture, a drop and the start path do with a path: a directory is
// listed (ListBmpFiles); a file has its directory listed and its own entry
// made current and loaded (a file the list does not show is loaded all the
// same, no entry current). A path that names nothing is an Exception
// "Cannot open file PATH".
void OpenPath(const std::string& path);
// OpenPath for the start path; false (the error box shown) when it names
// nothing. Other errors go on to the caller.
bool OpenStartPath(const std::string& path);

// Lists CurrentDir again (the listing option changed), the shown picture's
// entry current when it is listed and the entries highlighted before still
// highlighted; loads nothing.
void ListAgain();
