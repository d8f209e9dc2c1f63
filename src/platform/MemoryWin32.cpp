#include "platform/Memory.h"

#include <windows.h>

#include <atomic>
#include <limits>

namespace {
std::atomic<uint64_t> testFigure{0};
}

void SetAvailableMemoryForTesting(uint64_t bytes) { testFigure = bytes; }

uint64_t AvailableMemory() {
  if (const uint64_t figure = testFigure; figure != 0) return figure;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::numeric_limits<uint64_t>::max();
  // A 32-bit process is bounded by its own address space too.
  return status.ullAvailPhys < status.ullAvailVirtual ? status.ullAvailPhys : status.ullAvailVirtual;
}
