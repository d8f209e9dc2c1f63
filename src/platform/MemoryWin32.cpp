// Free memory on Windows: the physical memory the system reports free and, for
// a 32-bit process, the largest free block of its own address space. One
// picture needs one contiguous block, so the sum of the free address space
// (what GlobalMemoryStatusEx reports) says yes to pictures that cannot be
// placed anywhere once the space is cut up. A job object's memory limits
// (per process, per job) count too: past them the system refuses the memory.
#include "platform/Memory.h"

#include <windows.h>
// After windows.h; version 2 takes the counters from kernel32, no library needed.
#define PSAPI_VERSION 2
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

namespace {
std::atomic<uint64_t> testFigure{0};

uint64_t LargestFreeBlock() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  auto address = reinterpret_cast<uintptr_t>(info.lpMinimumApplicationAddress);
  const auto end = reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress);
  uint64_t largest = 0;
  MEMORY_BASIC_INFORMATION region{};
  while (address < end) {
    // A walk cut short (the space changes under it while other threads map
    // and free) has not seen the largest block: no figure, rather than a
    // small one that refuses a picture which fits.
    if (VirtualQuery(reinterpret_cast<LPCVOID>(address), &region, sizeof region) != sizeof region)
      return std::numeric_limits<uint64_t>::max();
    if (region.State == MEM_FREE && region.RegionSize > largest) largest = region.RegionSize;
    const uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;  // the top of the address space wrapped around
    address = next;
  }
  return largest;
}
// What the job object that holds the process still allows: its per-process
// limit less the process's committed memory, its per-job limit less the
// job's (the peak where the system cannot say, which is never less).
uint64_t JobRoom() {
  uint64_t room = std::numeric_limits<uint64_t>::max();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits,
                                 nullptr)) {
    return room;  // in no job
  }
  const DWORD flags = limits.BasicLimitInformation.LimitFlags;
  if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    uint64_t used = 0;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters)) {
      used = counters.PrivateUsage;
    }
    const uint64_t limit = limits.ProcessMemoryLimit;
    room = std::min(room, limit > used ? limit - used : 0);
  }
  if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) {
    struct {
      ULONG64 JobMemory;
      ULONG64 PeakJobMemoryUsed;
    } usage{};
    constexpr auto kMemoryUsageInformation = JOBOBJECTINFOCLASS(28);  // Windows 10 and later
    const uint64_t used =
        QueryInformationJobObject(nullptr, kMemoryUsageInformation, &usage, sizeof usage, nullptr)
            ? usage.JobMemory
            : limits.PeakJobMemoryUsed;
    const uint64_t limit = limits.JobMemoryLimit;
    room = std::min(room, limit > used ? limit - used : 0);
  }
  return room;
}

}  // namespace

void SetAvailableMemoryForTesting(uint64_t bytes) { testFigure = bytes; }

uint64_t AvailableMemory() {
  if (const uint64_t figure = testFigure; figure != 0) return figure;
  uint64_t available = std::numeric_limits<uint64_t>::max();
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // A report of no physical memory at all is no figure. Wine, reading the
  // host's counters while other processes start, now and then reports success
  // with every field 0, which refused pictures that fit.
  if (GlobalMemoryStatusEx(&status) && status.ullTotalPhys != 0) available = status.ullAvailPhys;
  available = std::min(available, JobRoom());
  if constexpr (sizeof(void*) == 4) {
    const uint64_t block = LargestFreeBlock();
    if (block < available) available = block;
  }
  return available;
}
