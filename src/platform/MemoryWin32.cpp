// Free memory on Windows: the physical memory the system reports free and, for
// a 32-bit process, the largest free block of its own address space. One
// picture needs one contiguous block, so the sum of the free address space
// (what GlobalMemoryStatusEx reports) says yes to pictures that cannot be
// placed anywhere once the space is cut up.
#include "platform/Memory.h"

#include <windows.h>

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
  while (address < end &&
         VirtualQuery(reinterpret_cast<LPCVOID>(address), &region, sizeof region) == sizeof region) {
    if (region.State == MEM_FREE && region.RegionSize > largest) largest = region.RegionSize;
    const uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;  // the top of the address space wrapped around
    address = next;
  }
  return largest;
}
}  // namespace

void SetAvailableMemoryForTesting(uint64_t bytes) { testFigure = bytes; }

uint64_t AvailableMemory() {
  if (const uint64_t figure = testFigure; figure != 0) return figure;
  uint64_t available = std::numeric_limits<uint64_t>::max();
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status)) available = status.ullAvailPhys;
  if constexpr (sizeof(void*) == 4) {
    const uint64_t block = LargestFreeBlock();
    if (block < available) available = block;
  }
  return available;
}
