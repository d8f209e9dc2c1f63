// The temporary beside the target, on Windows (ANSI paths, as every path of
// the program is bytes).
//
// The temporary is "<target's directory>\.velmora-<random>.tmp", created with
// CREATE_NEW (a name that exists is never reused); the move is
// MoveFileExA(MOVEFILE_REPLACE_EXISTING). A target that is a directory, has
// the read-only attribute or is held open by another program without sharing
// is refused ("Cannot create file") before anything is created, and so is a
// target that becomes locked before the move. A replaced file's hidden and
// system attributes carry over to the new one.
#include "platform/TemporaryFile.h"

#include <windows.h>

#include <atomic>
#include <utility>

namespace {

std::string RandomName() {
  static std::atomic<unsigned long long> counter{0};  // files are saved from several threads at once
  unsigned long long x = GetTickCount64() ^ ((unsigned long long)GetCurrentProcessId() << 32) ^ ++counter;
  x += 0x9E3779B97F4A7C15ull;  // splitmix64
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".velmora-";
  for (int i = 0; i < 12; ++i) {
    name += digits[x % 36];
    x /= 36;
  }
  return name + ".tmp";
}

HANDLE Handle(const TTemporaryFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

}  // namespace

TTemporaryFile CreateTemporaryFor(const std::string& target) {
  // The directory part ends with the last separator, or is the drive of "C:name".
  const size_t separator = target.find_last_of("\\/");
  std::string directory;
  if (separator != std::string::npos) {
    directory = target.substr(0, separator + 1);
  } else if (target.size() >= 2 && target[1] == ':') {
    directory = target.substr(0, 2);
  }
  if (directory.size() == target.size()) ThrowCannotCreate(target);  // no file name at all

  TTemporaryFile file;
  const DWORD attributes = GetFileAttributesA(target.c_str());
  // A name longer than the system allows could only fail at the move, after
  // every byte was written: refuse it now.
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILENAME_EXCED_RANGE) {
    ThrowCannotCreate(target);
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) ThrowCannotCreate(target);
    // Another program's lock shows now, when nothing has been written yet. The
    // move replaces the file, so it must be free for deletion as well as for
    // writing: a program that shares it only for reading and writing blocks it.
    const HANDLE existing = CreateFileA(target.c_str(), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) ThrowCannotCreate(target);
    CloseHandle(existing);
    file.kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    file.replaces = true;
  }

  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = directory + RandomName();
    // Listed before it exists: an interrupt between the two removes it. DELETE
    // lets the interrupt mark it for deletion while it is still open.
    TInterruptSection section;
    TListedTemporary* listed = ListTemporary(temp.c_str());
    const HANDLE handle = CreateFileA(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file.handle = reinterpret_cast<intptr_t>(handle);
      file.path = std::move(temp);
      file.listed = listed;
      SetTemporaryHandle(listed, file.handle);
      return file;
    }
    const DWORD error = GetLastError();
    ForgetTemporary(listed);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  ThrowCannotCreate(target);
}

bool WriteTemporary(TTemporaryFile& file, const uint8_t* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : DWORD(size);
    DWORD written = 0;
    if (!WriteFile(Handle(file), data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

bool WriteTemporary(TTemporaryFile& file, const uint8_t* first, size_t firstSize, const uint8_t* second,
                    size_t secondSize) {
  return WriteTemporary(file, first, firstSize) && WriteTemporary(file, second, secondSize);
}

bool CloseTemporary(TTemporaryFile& file) {
  TInterruptSection section;
  const HANDLE handle = Handle(file);
  file.handle = -1;
  SetTemporaryHandle(file.listed, -1);
  return CloseHandle(handle) != 0;
}

void ReplaceWithTemporary(TTemporaryFile& file, const std::string& target) {
  TInterruptSection section;
  if (file.kept != 0) (void)SetFileAttributesA(file.path.c_str(), file.kept);
  if (!MoveFileExA(file.path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION) {
      ThrowCannotCreate(target);  // the target was locked or made read-only meanwhile
    }
    if (error == ERROR_FILENAME_EXCED_RANGE) ThrowCannotCreate(target);
    ThrowWriteError();
  }
  ForgetTemporary(std::exchange(file.listed, nullptr));
}

void RemoveTemporary(TTemporaryFile& file) noexcept {
  TInterruptSection section;
  if (file.handle != -1) (void)CloseTemporary(file);
  if (!file.path.empty()) DeleteFileA(file.path.c_str());
  ForgetTemporary(std::exchange(file.listed, nullptr));
}

void RemoveAbandoned(const char* path, intptr_t handle) noexcept {
  if (handle == -1) {
    DeleteFileA(path);
    return;
  }
  // Open without sharing: marked, it goes when the ending program closes it.
  FILE_DISPOSITION_INFO dispose{};
  dispose.DeleteFile = TRUE;
  SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), FileDispositionInfo, &dispose, sizeof dispose);
}
