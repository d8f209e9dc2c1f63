// TOutputFile on Windows (ANSI paths, as every path of the program is bytes).
//
// The temporary is "<target's directory>\.velmora-<random>.tmp", created with
// CREATE_NEW (a name that exists is never reused); Commit() moves it over the
// target with MoveFileExA(MOVEFILE_REPLACE_EXISTING). A target that is a
// directory, has the read-only attribute or is held open by another program
// without sharing is refused ("Cannot create file") before anything is
// created, and so is a target that becomes locked before the move. A replaced
// file's hidden and system attributes carry over to the new one.
#include "platform/OutputFile.h"

#include "platform/Exception.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr size_t kBufferSize = 64 * 1024;

[[noreturn]] void ThrowCannotCreate(const std::string& path) {
  throw Exception("Cannot create file " + path);
}
[[noreturn]] void ThrowWriteError() { throw Exception("Stream write error"); }

std::string RandomName() {
  static unsigned long long counter = 0;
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

bool WriteAll(HANDLE file, const uint8_t* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : DWORD(size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

struct TOutputFile::State {
  std::string tempPath;
  DWORD keptAttributes = 0;  // of the file being replaced
  HANDLE file = INVALID_HANDLE_VALUE;
  bool committed = false;
  bool failed = false;  // a write failed: bytes are missing, so never commit
  size_t used = 0;
  std::unique_ptr<uint8_t[]> buffer{new uint8_t[kBufferSize]};

  void Put(const uint8_t* data, size_t size) {
    if (!WriteAll(file, data, size)) {
      failed = true;
      ThrowWriteError();
    }
  }
  void Flush() {
    if (used == 0) return;
    const size_t n = used;
    used = 0;
    Put(buffer.get(), n);
  }
};

TOutputFile::TOutputFile(const std::string& path) : path_(path), state_(std::make_unique<State>()) {
  // The directory part ends with the last separator, or is the drive of "C:name".
  const size_t separator = path.find_last_of("\\/");
  std::string directory;
  if (separator != std::string::npos) {
    directory = path.substr(0, separator + 1);
  } else if (path.size() >= 2 && path[1] == ':') {
    directory = path.substr(0, 2);
  }
  if (directory.size() == path.size()) ThrowCannotCreate(path);  // no file name at all

  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) ThrowCannotCreate(path);
    // Another program's lock shows now, when nothing has been written yet.
    const HANDLE existing =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) ThrowCannotCreate(path);
    CloseHandle(existing);
    state_->keptAttributes = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  }

  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = directory + RandomName();
    const HANDLE file =
        CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      state_->file = file;
      state_->tempPath = std::move(temp);
      break;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (state_->file == INVALID_HANDLE_VALUE) ThrowCannotCreate(path);
}

TOutputFile::~TOutputFile() {
  if (state_->file != INVALID_HANDLE_VALUE) CloseHandle(state_->file);
  if (!state_->committed && !state_->tempPath.empty()) DeleteFileA(state_->tempPath.c_str());
}

void TOutputFile::Write(const uint8_t* data, size_t size) {
  State& s = *state_;
  if (s.file == INVALID_HANDLE_VALUE || s.failed) ThrowWriteError();  // committed, or bytes lost
  if (size >= kBufferSize) {
    s.Flush();
    s.Put(data, size);
    return;
  }
  if (s.used + size > kBufferSize) s.Flush();
  std::memcpy(s.buffer.get() + s.used, data, size);
  s.used += size;
}

void TOutputFile::Commit() {
  State& s = *state_;
  if (s.committed) return;
  if (s.file == INVALID_HANDLE_VALUE || s.failed) ThrowWriteError();
  s.Flush();
  const HANDLE file = s.file;
  s.file = INVALID_HANDLE_VALUE;
  if (!CloseHandle(file)) ThrowWriteError();
  if (s.keptAttributes != 0) (void)SetFileAttributesA(s.tempPath.c_str(), s.keptAttributes);
  if (!MoveFileExA(s.tempPath.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION) {
      ThrowCannotCreate(path_);  // the target was locked or made read-only meanwhile
    }
    ThrowWriteError();
  }
  s.committed = true;
}
