#include "platform/Memory.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {
std::atomic<uint64_t> testFigure{0};
}

void SetAvailableMemoryForTesting(uint64_t bytes) { testFigure = bytes; }

uint64_t AvailableMemory() {
  if (const uint64_t figure = testFigure; figure != 0) return figure;
#ifdef __linux__
  // MemAvailable counts the free memory and the caches the kernel would drop.
  if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kibibytes = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, meminfo) != nullptr) {
      found = std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1;
    }
    std::fclose(meminfo);
    if (found) return uint64_t(kibibytes) * 1024;
  }
#endif
  return std::numeric_limits<uint64_t>::max();
}
