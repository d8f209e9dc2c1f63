#include "platform/Simd.h"

#include <atomic>

namespace {
std::atomic<bool> plainForced{false};
}

void ForcePlainCodeForTesting(bool plain) { plainForced = plain; }

bool UseSsse3() {
#ifdef VELMORA_SSSE3
  static const bool has = __builtin_cpu_supports("ssse3");
  return has && !plainForced.load(std::memory_order_relaxed);
#else
  return false;
#endif
}
