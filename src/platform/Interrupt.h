// What an interrupted program leaves behind: nothing. Every temporary file of
// a TOutputFile is listed here while it exists; when the user interrupts the
// program (Ctrl+C or SIGTERM on POSIX, the console's Ctrl+C, Ctrl+Break and
// close events on Windows), the running writes are abandoned, their
// temporaries removed, and the program ends at once: POSIX with status 128 +
// the signal (130, 143), Windows with STATUS_CONTROL_C_EXIT, as its own
// handler ends a console program. Targets stay whole or as they were, since
// only a complete temporary is ever moved over one.
//
// The removal runs in a signal handler (POSIX) or on the system's handler
// thread (Windows), so the list is lock-free: fixed entries that are reused,
// never freed. The steps that create, close, move or delete a temporary are
// "sections": the removal waits for the running ones to end and holds back
// any that would start, so a temporary is never created or moved after the
// removal has looked.
#pragma once

#include <cstdint>

// Installs the handlers; once, at the start of a program that writes files.
void RemoveTemporariesWhenInterrupted();

// The listed temporaries, as TTemporaryFile fills them in.
class TInterruptSection {
 public:
  TInterruptSection();  // holds the thread here for good once the removal has begun
  ~TInterruptSection();
  TInterruptSection(const TInterruptSection&) = delete;
  TInterruptSection& operator=(const TInterruptSection&) = delete;
};

// An entry for the temporary at path (a copy is kept); nullptr when the path
// is too long to keep (the system then refuses to create it anyway). Call
// inside a section, before the file is created.
struct TListedTemporary;
TListedTemporary* ListTemporary(const char* path);
void SetTemporaryHandle(TListedTemporary* entry, intptr_t handle);  // -1 once closed
void ForgetTemporary(TListedTemporary* entry);

// The removal: called by the handlers. Waits (a bounded time) for running
// sections, then removes every listed temporary through remove.
void RemoveListedTemporaries(void (*remove)(const char* path, intptr_t handle) noexcept) noexcept;
