// Drives on POSIX: the mounted file systems, from /proc/self/mounts on Linux
// and getmntinfo on macOS; volume labels from the /dev/disk/by-label links
// udev keeps (no device is opened, so nothing spins up or waits); the
// removable flag from sysfs.
#include "platform/Drives.h"

#include "platform/Exception.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#ifdef __APPLE__
#include <sys/mount.h>
#include <sys/param.h>
#include <sys/ucred.h>
#endif

namespace {
// Turns the system's mount table into the list of drives shown to the user, and answers related
// questions about directories and error texts. ListDrives gathers the raw mounts and two lookups,
// one for labels and one for the removable flag, and hands them to DrivesOfMounts, which does no
// system calls itself: it keeps the last mount of each point, drops what IsDrive refuses, then
// classifies and labels the rest. Escapes are decoded during parsing, so the later steps compare
// real paths.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// mountPoint is tree or lies below it.
bool IsUnder(const std::string& mountPoint, const std::string& tree) {
  // The added slash keeps siblings apart: "/media/usb" is under "/media", "/mediafiles" is not.
  return mountPoint == tree || StartsWith(mountPoint, tree + "/");
}

const std::set<std::string>& PseudoTypes() {
  static const std::set<std::string> types{
      "proc",       "sysfs",       "devtmpfs",        "devpts",  "cgroup",     "cgroup2",   "securityfs",
      "debugfs",    "tracefs",     "configfs",        "bpf",     "mqueue",     "hugetlbfs", "pstore",
      "autofs",     "binfmt_misc", "efivarfs",        "fusectl", "rpc_pipefs", "nsfs",      "selinuxfs",
      "fuse.lxcfs", "fuse.portal", "fuse.gvfsd-fuse", "devfs",   "fdescfs",    "linprocfs", "linsysfs"};
  return types;
}

bool IsNetworkType(const std::string& type) {
  static const std::set<std::string> types{
      "nfs",       "nfs4",           "cifs",   "smb3",  "smbfs",  "ncpfs",      "afs",
      "ceph",      "glusterfs",      "9p",     "davfs", "lustre", "fuse.sshfs", "fuse.rclone",
      "fuse.s3fs", "fuse.glusterfs", "webdav", "afpfs"};
  return types.count(type) != 0;
}

bool IsNetworkDevice(const std::string& device) {
  // "//server/share" (SMB) or "server:/export" (NFS).
  if (StartsWith(device, "//")) return true;
  const size_t colon = device.find(":/");
  // A server name must precede the colon, and a leading slash means a local path, so "/dev/a:/b"
  // does not count as a share.
  return colon != std::string::npos && colon > 0 && device[0] != '/';
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mount table writes space, tab, newline and backslash as \040, \011,
// \012, \134.
std::string DecodeOctal(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
      // The first digit stops at 3 so that the value fits in a byte (\377 is 255). Anything else
      // after a backslash is copied through unchanged.
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a space; i then skips the three digits and the
        // loop's own step passes the backslash.
        out.push_back(char((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// /dev/sr0, /dev/scd0, /dev/cdrom.
bool IsOpticalDevice(const std::string& device) {
  if (device == "/dev/cdrom") return true;
  for (const std::string prefix : {"/dev/sr", "/dev/scd"}) {
    // Digits must follow to the end: "/dev/sr0" passes, "/dev/sr" and "/dev/sr0x" do not.
    if (StartsWith(device, prefix) && device.size() > prefix.size() &&
        device.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
      return true;
    }
  }
  return false;
}

// The first match wins, so the order matters: a share or a disc mounted below /media is Network or
// CdRom, and only what is left there becomes Removable.
TDriveKind KindOf(const TMountEntry& mount, bool removable) {
  if (IsNetworkType(mount.type) || IsNetworkDevice(mount.device)) return TDriveKind::Network;
  if (mount.type == "tmpfs" || mount.type == "ramfs") return TDriveKind::Ram;
  if (mount.type == "iso9660" || mount.type == "udf" || mount.type == "cd9660" ||
      IsOpticalDevice(mount.device)) {
    return TDriveKind::CdRom;
  }
  if (removable || IsUnder(mount.mountPoint, "/media") || IsUnder(mount.mountPoint, "/run/media") ||
      IsUnder(mount.mountPoint, "/Volumes")) {
    return TDriveKind::Removable;
  }
  return TDriveKind::Fixed;
}

bool IsDrive(const TMountEntry& mount) {
  // Tested before the types, because the root must stay a drive even when it is an overlay, as in
  // a container.
  if (mount.mountPoint == "/") return true;
  if (mount.mountPoint.empty() || mount.mountPoint[0] != '/') return false;
  if (PseudoTypes().count(mount.type) != 0 || mount.type == "overlay" || mount.type == "squashfs")
    return false;
  for (const char* tree : {"/proc", "/sys", "/dev", "/run", "/var/run"}) {
    // /run/media is the exception inside /run: desktops mount the user's media there, so
    // "/run/media/me/usb" stays while "/run/lock" goes.
    if (IsUnder(mount.mountPoint, tree) && !IsUnder(mount.mountPoint, "/run/media")) return false;
  }
  return true;
}

#ifndef __APPLE__
std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  // A path that cannot be resolved comes back unchanged, so callers always have something to
  // compare.
  if (resolved == nullptr) return path;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev writes unsafe bytes of a label as \xHH.
std::string DecodeHex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      const int high = HexValue(text[i + 2]), low = HexValue(text[i + 3]);
      // \x20 gives 2 * 16 + 0 = 32, a space; with a digit that is not hexadecimal the backslash is
      // kept as plain text.
      if (high >= 0 && low >= 0) {
        out.push_back(char(high * 16 + low));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Reads until the stream ends instead of asking for the size, since files under /proc report a
// size of 0. A file that cannot be opened yields "".
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Resolved device path -> label, from the links udev keeps.
std::map<std::string, std::string> LabelsByDevice() {
  std::map<std::string, std::string> labels;
  const std::string folder = "/dev/disk/by-label";
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Keyed by the resolved path because a mount may name the same device through another link;
      // ListDrives resolves its side too. If two labels lead to one device, the one read last
      // stays.
      labels[RealPath(folder + "/" + name)] = DecodeHex(name);
    }
    ::closedir(dir);
  }
  return labels;
}

bool MarkedRemovable(const std::string& device) {
#ifdef __linux__
  // A partition's flag is its disk's: /sys/class/block/sdb1 lives in .../sdb/.
  if (device.empty() || device[0] != '/') return false;  // "tmpfs", "server:/export"
  const std::string resolved = RealPath(device);
  const std::string name = BaseName(resolved);
  if (!StartsWith(resolved, "/dev/") || name.empty()) return false;
  const std::string node = RealPath("/sys/class/block/" + name);
  struct stat st {};
  // Only a partition's folder holds a file named "partition", so its presence decides whether the
  // flag is read one level up.
  const bool partition = ::stat((node + "/partition").c_str(), &st) == 0;
  const std::string flag = ReadWhole((partition ? node + "/.." : node) + "/removable");
  return !flag.empty() && flag[0] == '1';
#else
  (void)device;
  return false;
#endif
}
#endif
}  // namespace

std::vector<TMountEntry> ParseMountTable(const std::string& table) {
  std::vector<TMountEntry> mounts;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    TMountEntry mount;
    // Splitting on white space must come before decoding: "/mnt/my\040disk" is one field here and
    // would be two afterwards. Lines with fewer than three fields are dropped, further fields
    // ignored.
    if (fields >> mount.device >> mount.mountPoint >> mount.type) {
      mount.device = DecodeOctal(mount.device);
      mount.mountPoint = DecodeOctal(mount.mountPoint);
      mount.type = DecodeOctal(mount.type);
      mounts.push_back(std::move(mount));
    }
  }
  return mounts;
}

std::vector<TDrive> DrivesOfMounts(const std::vector<TMountEntry>& mounts,
                                   const std::function<std::string(const std::string& device)>& labelOf,
                                   const std::function<bool(const std::string& device)>& removable) {
  // The last mount over a point is the one seen there.
  std::map<std::string, TMountEntry> visible;
  for (const TMountEntry& mount : mounts) visible[mount.mountPoint] = mount;
  std::vector<TDrive> drives;
  bool haveRoot = false;
  for (const auto& [point, mount] : visible) {
    // Filtering follows the choice of the last mount, so a refused file system mounted over a
    // drive hides that drive too.
    if (!IsDrive(mount)) continue;
    TDrive drive;
    drive.root = point;
    drive.name = point;
    drive.kind = KindOf(mount, removable(mount.device));
    drive.label = labelOf(mount.device);
    // An unlabelled removable drive keeps its empty label; others fall back to the device,
    // "/dev/vda" as "vda" and "server:/export" in full.
    if (drive.label.empty() && drive.kind != TDriveKind::Removable && mount.device != "none") {
      // The network name, or the device's own name ("vda", "tmpfs").
      drive.label = drive.kind == TDriveKind::Network || mount.device.empty() || mount.device[0] != '/'
                        ? mount.device
                        : BaseName(mount.device);
    }
    haveRoot = haveRoot || point == "/";
    drives.push_back(std::move(drive));  // the map keeps them sorted by mount point; "/" sorts first
  }
  // Callers get at least the root, even when the mount table could not be read.
  if (!haveRoot) drives.insert(drives.begin(), TDrive{"/", "/", "", TDriveKind::Fixed});
  return drives;
}

std::vector<TDrive> ListDrives() {
  std::vector<TMountEntry> mounts;
#ifdef __APPLE__
  struct statfs* stats = nullptr;
  // MNT_NOWAIT takes what the system already knows, so a hung share does not block the list. The
  // array belongs to the library and is not freed here; a count of 0 on failure skips the loop.
  const int count = ::getmntinfo(&stats, MNT_NOWAIT);
  for (int i = 0; i < count; ++i) {
    // System volumes the Finder hides carry MNT_DONTBROWSE.
    if (stats[i].f_flags & MNT_DONTBROWSE) continue;
    TMountEntry mount{stats[i].f_mntfromname, stats[i].f_mntonname, stats[i].f_fstypename};
    // The type is replaced only so that KindOf sees a network type for a remote mount whose own
    // type is not in the list.
    if (!(stats[i].f_flags & MNT_LOCAL) && !IsNetworkType(mount.type)) mount.type = "nfs";
    mounts.push_back(std::move(mount));
  }
  const auto labelOf = [](const std::string&) { return std::string(); };
  const auto removable = [](const std::string&) { return false; };
#else
  mounts = ParseMountTable(ReadWhole("/proc/self/mounts"));
  const std::map<std::string, std::string> labels = LabelsByDevice();
  const auto labelOf = [&labels](const std::string& device) {
    // A name such as "tmpfs" would be resolved against the working directory, so it is turned away
    // first.
    if (device.empty() || device[0] != '/') return std::string();
    const auto found = labels.find(RealPath(device));
    return found != labels.end() ? found->second : std::string();
  };
  const auto removable = [](const std::string& device) { return MarkedRemovable(device); };
#endif
  return DrivesOfMounts(mounts, labelOf, removable);
}

std::string WorkingDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.data()));
      return buffer;
    }
    // ERANGE alone means the buffer is too small, and it doubles from 256 to 512 and on; any other
    // failure, such as a deleted working directory, gives "".
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> ReadSubdirectories(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) throw Exception(IoErrorMessage(errno));
  // Closes the directory on every way out, including an exception while names grows.
  struct TCloser {
    DIR* dir;
    ~TCloser() { ::closedir(dir); }
  } closer{dir};
  // Lets fstatat look names up relative to the open directory, without joining paths. The
  // descriptor belongs to dir and must not be closed separately.
  const int fd = ::dirfd(dir);
  std::vector<std::string> names;
  // A failing readdir ends the list with what was read.
  while (const dirent* found = ::readdir(dir)) {
    if (found->d_name[0] == '.') continue;  // ".", ".." and hidden directories
    struct stat st {};
    // Flags of 0 follow links, so a link to a directory is listed and a dangling one is skipped.
    // Names stay in the order readdir gives them, unsorted.
    if (::fstatat(fd, found->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) names.emplace_back(found->d_name);
  }
  return names;
}

// Takes an errno value; the caller must pass it before another call can overwrite it.
std::string IoErrorMessage(int systemError) {
  switch (systemError) {
    case ENOENT:
      return "File not found";
    case EACCES:
    case EPERM:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(systemError);
  }
}
