// How much memory the system can still give. Large pictures are refused before
// they are allocated when it cannot hold them, instead of the system killing
// the program once their pages are touched (Linux overcommits).
#pragma once

#include <cstdint>

// Bytes the system can give this process without swapping, in one block: the
// least of the free memory (Linux: MemAvailable; Windows: the available
// physical memory), what the process's limits leave (Linux: its control
// groups, v1 and v2, each limit less its usage; POSIX: the address-space
// limit less what the process maps; Windows: its job object's limits) and, for
// a 32-bit Windows process, its largest free block of address space; no limit
// where the system does not say.
uint64_t AvailableMemory();

// Tests set the figure AvailableMemory reports; 0 gives back the system's.
void SetAvailableMemoryForTesting(uint64_t bytes);
