// The directory list's model, without Qt: for a current directory, the
// entries from its root down to it (one per level, "open"), then its
// sub-directories in file-name order (NameLess, as the file list sorts;
// "closed"), each with its indent level. Also the paths' normal form and the
// chooser's own memory of each drive's current directory.
//
// Paths are bytes. A current directory is absolute and has no trailing
// separator except a root: "/" and "/home/ann" on POSIX, "C:\" and
// "C:\Pictures" on Windows. On POSIX the whole tree hangs from "/": a mount
// point is a directory of its parent like any other, so the list can always
// go up, and the drive box shows the drive that holds the directory.
#pragma once

#include "platform/Drives.h"
#include "platform/Path.h"  // RootOf, JoinPath: the directory list's paths are the system's

#include <map>
#include <string>
#include <vector>

struct TDirectoryItem {
  std::string name;   // as shown: a root as written ("/", "C:\"), else the directory's own name
  std::string path;   // the directory it stands for, in the normal form
  int level = 0;      // indent: 0 for the root, one more per level down
  bool open = false;  // on the way down to the current directory; false: one of its sub-directories
  bool operator==(const TDirectoryItem&) const = default;
};

// path as a current directory: made absolute against workingDirectory when it
// is relative, repeated separators, "." and ".." resolved on the text (links
// are not followed, as the user walked them), no trailing separator except a
// root. On Windows "/" counts as a separator and is written "\". Empty when
// path is relative and there is no working directory.
std::string NormalDirectory(const std::string& path, const std::string& workingDirectory);

// The levels of directory (normal form) from its root down, all open; the
// last one is directory itself.
std::vector<TDirectoryItem> DirectoryLevels(const std::string& directory);

// The levels, followed by the sub-directories (names) in NameLess order one
// level deeper, closed.
std::vector<TDirectoryItem> DirectoryItems(const std::string& directory,
                                           std::vector<std::string> subdirectories);

// DirectoryItems with the sub-directories read from the system: Exception
// (IoErrorMessage) when directory cannot be read.
std::vector<TDirectoryItem> ReadDirectoryItems(const std::string& directory);

// The index in drives of the drive that holds the absolute directory: the one
// whose root is the longest leading part of it by whole path components (on
// Windows, letters in either case). -1 when none does.
int DriveIndexOf(const std::vector<TDrive>& drives, const std::string& directory);

// The current directory of each drive as the chooser keeps it (it never
// changes the process's): the last directory visited on the drive in this run,
// else the drive's root.
class TDriveDirectories {
 public:
  void Visited(const std::vector<TDrive>& drives, const std::string& directory);
  std::string CurrentDirectoryOf(const TDrive& drive) const;

 private:
  std::map<std::string, std::string> last_;  // drive root -> directory
};
