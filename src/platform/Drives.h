// The drives of the machine and what the directory chooser reads from the
// system: the working directory, a directory's sub-directories, and the texts
// of the errors it raises. One interface, one file per system
// (DrivesPosix.cpp, DrivesWin32.cpp).
//
// On POSIX a drive is a mounted file system. Which mounts are drives:
//  - the root "/" always, first;
//  - not a kernel or virtual file system by type: Linux's proc, sysfs,
//    devtmpfs, devpts, cgroup, cgroup2, securityfs, debugfs, tracefs,
//    configfs, bpf, mqueue, hugetlbfs, pstore, autofs, binfmt_misc, efivarfs,
//    fusectl, rpc_pipefs, nsfs and selinuxfs; the BSDs' and macOS's devfs,
//    fdescfs, linprocfs and linsysfs; the desktop's fuse helpers (fuse.lxcfs,
//    fuse.portal, fuse.gvfsd-fuse); and overlay and squashfs anywhere but the
//    root (container layers and snap images);
//  - not mounted in the system's own trees /proc, /sys, /dev, /run and
//    /var/run (whatever the type: /dev/shm, /run/user/1000, /run/lock),
//    except /run/media, where desktops mount removable media;
//  - on macOS, not marked MNT_DONTBROWSE (the system volumes Finder hides);
//  - a mount point mounted over several times is one drive, the last mount
//    (the one visible there).
// The others follow the root sorted by mount point (bytes). Kinds: network by
// type (nfs, cifs, smb3, sshfs, ...), RAM for tmpfs and ramfs, CD-ROM for
// iso9660 and udf or an sr device, removable when the system marks the disk
// removable or the mount point is under /media or /run/media, else fixed.
// Labels: the volume label from /dev/disk/by-label (no device is opened);
// else a network drive's network name ("nas:/export"), another drive's device
// name ("vda", "tmpfs"); a removable drive has only its volume label.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class TDriveKind { Fixed, Removable, Network, CdRom, Ram };

struct TDrive {
  std::string root;   // where its tree starts, as a current directory shows it: "/mnt/x", "/", "C:\"
  std::string name;   // as the drive box shows it: the mount point on POSIX, "c:" on Windows
  std::string label;  // the volume label or network name; empty when none is known
  TDriveKind kind = TDriveKind::Fixed;
  bool operator==(const TDrive&) const = default;
};

// The drives, the system's (root) drive first. Never empty.
std::vector<TDrive> ListDrives();

// The process's working directory as the system reports it (absolute, no
// trailing separator except a root); empty when it has none (removed).
std::string WorkingDirectory();

// The names of directory's sub-directories (links to directories included,
// hidden ones left out: names starting with "." on POSIX, the hidden attribute
// on Windows), in no particular order. Raises Exception with IoErrorMessage
// when the directory cannot be read.
std::vector<std::string> ReadSubdirectories(const std::string& directory);

// The text of an input/output error with the system's error number:
// POSIX: ENOENT "File not found", EACCES and EPERM "File access denied";
// Windows: 2 and 3 "File not found", 5 "File access denied";
// every other number "I/O error <n>".
std::string IoErrorMessage(int systemError);

#ifndef _WIN32
// What the mount table says of one mount (escapes decoded).
struct TMountEntry {
  std::string device;
  std::string mountPoint;
  std::string type;
};

// The entries of a table in the format of /proc/self/mounts ("device mount
// point type options ..." per line, with \040-style octal escapes).
std::vector<TMountEntry> ParseMountTable(const std::string& table);

// The drives among mounts by the rule above. labelOf gives a device's volume
// label ("" when unknown); removable tells whether the system marks it
// removable.
std::vector<TDrive> DrivesOfMounts(const std::vector<TMountEntry>& mounts,
                                   const std::function<std::string(const std::string& device)>& labelOf,
                                   const std::function<bool(const std::string& device)>& removable);
#endif
