// The system half of TOutputFile (TemporaryFilePosix.cpp, TemporaryFileWin32.cpp):
// a temporary file beside the target, written unbuffered, then moved over the
// target. OutputFile.cpp does the buffering and decides when to move.
#pragma once

#include "platform/Exception.h"
#include "platform/Interrupt.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct TTemporaryFile {
  std::string path;                    // empty until created
  intptr_t handle = -1;                // a descriptor or a HANDLE; -1 once closed
  unsigned kept = 0;                   // what the replaced file passes on (mode bits, attributes)
  bool replaces = false;               // the target was a file when the temporary was made
  TListedTemporary* listed = nullptr;  // removed by an interrupt while it exists
};

[[noreturn]] inline void ThrowCannotCreate(const std::string& path) {
  throw Exception("Cannot create file " + path);
}
[[noreturn]] inline void ThrowWriteError() { throw Exception("Stream write error"); }

// Creates the temporary in target's directory. Throws "Cannot create file
// <target>" when it cannot, and when the target is a directory or a file that
// must not be replaced (read-only, or locked by another program).
TTemporaryFile CreateTemporaryFor(const std::string& target);

// Writes every byte, or returns false.
bool WriteTemporary(TTemporaryFile& file, const uint8_t* data, size_t size);

// Writes first's bytes, then second's, in one call where the system can
// (nothing copied to join them), or returns false.
bool WriteTemporary(TTemporaryFile& file, const uint8_t* first, size_t firstSize, const uint8_t* second,
                    size_t secondSize);

// Closes the temporary; false when the system reports bytes lost.
bool CloseTemporary(TTemporaryFile& file);

// Moves the closed temporary over target. Throws "Cannot create file <target>"
// when the target became impossible to replace, else "Stream write error".
void ReplaceWithTemporary(TTemporaryFile& file, const std::string& target);

// Closes and deletes the temporary, if there is one.
void RemoveTemporary(TTemporaryFile& file) noexcept;

// Deletes a temporary that an interrupt abandons, open (handle) or closed
// (-1), from a signal handler or the system's handler thread.
void RemoveAbandoned(const char* path, intptr_t handle) noexcept;
