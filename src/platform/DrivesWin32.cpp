// Drives on Windows: the drive letters in use, their kinds from the system, the
// volume label of fixed, CD-ROM and RAM drives (removable drives are not asked,
// so an empty floppy drive does not spin or wait) and the network name of
// network drives.
#include "platform/Drives.h"

#include "platform/Exception.h"
#include "platform/NarrowNameWin32.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <cwchar>

namespace {
std::string VolumeLabel(const std::string& root) {
  char label[MAX_PATH + 1] = {};
  // No error box for a drive without a medium: the system would ask the user.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  const BOOL known =
      GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0);
  SetErrorMode(previous);
  return known ? std::string(label) : std::string();
}

// WNetGetConnectionA lives in mpr.dll; loaded when first needed, so the
// library links nothing beyond the system's kernel.
std::string NetworkName(const std::string& name) {
  using TGetConnection = DWORD(WINAPI*)(LPCSTR, LPSTR, LPDWORD);
  static const TGetConnection getConnection = [] {
    const HMODULE mpr = LoadLibraryA("mpr.dll");
    const FARPROC found = mpr != nullptr ? GetProcAddress(mpr, "WNetGetConnectionA") : nullptr;
    return reinterpret_cast<TGetConnection>(reinterpret_cast<void*>(found));
  }();
  if (getConnection == nullptr) return "";
  // A network name is a path of any length: asked again with the size the
  // system says it needs.
  std::string remote(256, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD size = DWORD(remote.size());
    const DWORD result = getConnection(name.c_str(), remote.data(), &size);
    if (result == NO_ERROR) return remote.c_str();
    if (result != ERROR_MORE_DATA || size <= remote.size()) break;
    remote.assign(size, '\0');
  }
  return "";
}

std::string WindowsDirectory() {
  const UINT size = GetWindowsDirectoryA(nullptr, 0);
  if (size == 0) return "";
  std::string buffer(size, '\0');
  const UINT length = GetWindowsDirectoryA(buffer.data(), size);
  if (length == 0 || length >= size) return "";
  buffer.resize(length);
  return buffer;
}
}  // namespace

std::vector<TDrive> ListDrives() {
  std::vector<TDrive> drives;
  const DWORD letters = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(letters & (DWORD(1) << i))) continue;
    TDrive drive;
    drive.root = std::string(1, char('A' + i)) + ":\\";
    drive.name = std::string(1, char('a' + i)) + ":";
    switch (GetDriveTypeA(drive.root.c_str())) {
      case DRIVE_REMOVABLE:
        drive.kind = TDriveKind::Removable;
        break;
      case DRIVE_REMOTE:
        drive.kind = TDriveKind::Network;
        drive.label = NetworkName(std::string(1, char('A' + i)) + ":");
        break;
      case DRIVE_CDROM:
        drive.kind = TDriveKind::CdRom;
        drive.label = VolumeLabel(drive.root);
        break;
      case DRIVE_RAMDISK:
        drive.kind = TDriveKind::Ram;
        drive.label = VolumeLabel(drive.root);
        break;
      default:
        drive.kind = TDriveKind::Fixed;
        drive.label = VolumeLabel(drive.root);
        break;
    }
    drives.push_back(std::move(drive));
  }
  // The system's drive first, as the root comes first on POSIX.
  const std::string windows = WindowsDirectory();
  if (!windows.empty()) {
    for (size_t i = 0; i < drives.size(); ++i) {
      if ((drives[i].root[0] | 0x20) == (windows[0] | 0x20)) {
        TDrive system = drives[i];
        drives.erase(drives.begin() + std::ptrdiff_t(i));
        drives.insert(drives.begin(), std::move(system));
        break;
      }
    }
  }
  if (drives.empty()) drives.push_back({"C:\\", "c:", "", TDriveKind::Fixed});
  return drives;
}

std::string WorkingDirectory() {
  const DWORD size = GetCurrentDirectoryA(0, nullptr);
  if (size == 0) return "";
  std::string buffer(size, '\0');
  const DWORD length = GetCurrentDirectoryA(size, buffer.data());
  if (length == 0 || length >= size) return "";
  buffer.resize(length);
  return buffer;
}

std::vector<std::string> ReadSubdirectories(const std::string& directory) {
  const std::string pattern =
      directory + (!directory.empty() && (directory.back() == '\\' || directory.back() == '/') ? "*" : "\\*");
  // The wide search, each name exactly in the A code page or left out and
  // noted (NarrowNameWin32.h): a best-fit substitute would open another folder.
  const std::wstring widePattern = WidenPath(pattern);
  if (widePattern.empty()) throw Exception(IoErrorMessage(ERROR_INVALID_NAME));
  WIN32_FIND_DATAW data;
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  const HANDLE search = FindFirstFileW(widePattern.c_str(), &data);
  const DWORD error = GetLastError();
  SetErrorMode(previous);
  std::vector<std::string> names;
  if (search == INVALID_HANDLE_VALUE) {
    // An empty root has no "." entry: nothing found there is no error.
    if (error == ERROR_FILE_NOT_FOUND && directory.size() == 3 && directory[1] == ':') return names;
    throw Exception(IoErrorMessage(int(error)));
  }
  // An exception (no memory) must not leak the search handle.
  struct TCloser {
    HANDLE search;
    ~TCloser() { FindClose(search); }
  } closer{search};
  std::string name, shown;
  do {
    const bool hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !hidden &&
        std::wcscmp(data.cFileName, L".") != 0 && std::wcscmp(data.cFileName, L"..") != 0) {
      if (NarrowName(data.cFileName, name, shown)) {
        names.push_back(name);
      } else {
        NoteUnrepresentableName(directory, shown);
      }
    }
  } while (FindNextFileW(search, &data));
  return names;
}

std::string IoErrorMessage(int systemError) {
  switch (systemError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "File not found";
    case ERROR_ACCESS_DENIED:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(systemError);
  }
}
