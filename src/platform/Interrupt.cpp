// The list of temporaries and the sections; the handlers are in
// InterruptPosix.cpp / InterruptWin32.cpp. Everything the removal touches is
// a lock-free atomic or an entry's fixed bytes, safe in a signal handler.
#include "platform/Interrupt.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

constexpr size_t kPathBytes = 4200;  // PATH_MAX, the temporary's name and some

}  // namespace

struct TListedTemporary {
  enum : int { Free, Claimed, Listed };
  std::atomic<int> state{Free};
  std::atomic<intptr_t> handle{-1};
  TListedTemporary* next = nullptr;  // set before the entry is published, never changed
  char path[kPathBytes] = {};
};

namespace {

std::atomic<TListedTemporary*> entries{nullptr};  // pushed at the head, never removed
std::atomic<bool> removing{false};
std::atomic<int> inSections{0};
thread_local int mySections = 0;  // the removal may run on a thread inside one

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<intptr_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free && std::atomic<TListedTemporary*>::is_always_lock_free);

void Pause() {
#ifdef _WIN32
  Sleep(1);
#else
  const timespec millisecond{0, 1000000};
  nanosleep(&millisecond, nullptr);
#endif
}

// A clock that only runs forward, in milliseconds; safe in a signal handler.
int64_t Milliseconds() {
#ifdef _WIN32
  return int64_t(GetTickCount64());
#else
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
}

}  // namespace

TInterruptSection::TInterruptSection() {
  inSections.fetch_add(1);
  ++mySections;
  if (removing.load() && mySections == 1) {
    // The program is ending: nothing more is created or moved.
    inSections.fetch_sub(1);
    --mySections;
    for (;;) Pause();
  }
}

TInterruptSection::~TInterruptSection() {
  --mySections;
  inSections.fetch_sub(1);
}

TListedTemporary* ListTemporary(const char* path) {
  const size_t length = std::strlen(path);
  if (length >= kPathBytes) return nullptr;
  TListedTemporary* entry = nullptr;
  for (TListedTemporary* e = entries.load(std::memory_order_acquire); e != nullptr; e = e->next) {
    int free = TListedTemporary::Free;
    if (e->state.compare_exchange_strong(free, TListedTemporary::Claimed)) {
      entry = e;
      break;
    }
  }
  if (entry == nullptr) {
    entry = new TListedTemporary;
    entry->state = TListedTemporary::Claimed;
    entry->next = entries.load(std::memory_order_acquire);
    while (!entries.compare_exchange_weak(entry->next, entry, std::memory_order_acq_rel)) {
    }
  }
  std::memcpy(entry->path, path, length + 1);
  entry->handle.store(-1);
  entry->state.store(TListedTemporary::Listed, std::memory_order_release);
  return entry;
}

void SetTemporaryHandle(TListedTemporary* entry, intptr_t handle) {
  if (entry != nullptr) entry->handle.store(handle);
}

void ForgetTemporary(TListedTemporary* entry) {
  if (entry != nullptr) {
    entry->handle.store(-1);
    entry->state.store(TListedTemporary::Free, std::memory_order_release);
  }
}

void RemoveListedTemporaries(void (*remove)(const char* path, intptr_t handle) noexcept) noexcept {
  removing.store(true);
  // Sections are a few system calls each; one that hangs (a stuck network
  // drive) does not keep the program from ending: two seconds at most, by the
  // clock (a pause may last far longer than asked, 16 ms on Windows).
  const int64_t end = Milliseconds() + 2000;
  while (inSections.load() > mySections && Milliseconds() < end) Pause();
  for (TListedTemporary* e = entries.load(std::memory_order_acquire); e != nullptr; e = e->next) {
    if (e->state.load(std::memory_order_acquire) == TListedTemporary::Listed)
      remove(e->path, e->handle.load());
  }
}
