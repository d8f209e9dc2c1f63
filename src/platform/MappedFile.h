// A temporary file's bytes in memory, filled in place by any number of
// threads at once (the system half of TOutputFile::Map; MappedFilePosix.cpp,
// MappedFileWin32.cpp). The file gets its full size, and its space on the
// disk, before it is mapped: a mapped file that could not grow would fail
// on a plain store, where no error can be reported.
#pragma once

#include "platform/TemporaryFile.h"

#include <cstdint>
#include <string>

// The temporary, empty and open, made size bytes long and mapped; null
// where the system or the file system cannot (the temporary is then as it
// was, to be written). Throws "Stream write error" when the disk has no room
// for size bytes.
uint8_t* MapTemporary(TTemporaryFile& file, uint64_t size);

// Starts the system writing bytes [from, to) of a mapping, once filled, to
// the disk, without waiting for it, where the temporary replaces a file (as
// it found the target when made). Any thread, any number at once.
void StartWritingMapped(const TTemporaryFile& file, uint64_t from, uint64_t to) noexcept;

// The same for all of a filled mapping's size bytes, just before the
// temporary replaces target, where target is a file by then: the bytes the
// pieces' calls started are not started again.
void StartWritingMapped(const TTemporaryFile& file, uint64_t size, const std::string& target) noexcept;

// Ends a mapping of MapTemporary's.
void UnmapTemporary(uint8_t* data, uint64_t size) noexcept;
