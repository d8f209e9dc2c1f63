/*
 * Answers which vector code may run: the processor's widest, probed once and kept, or the limit
 * where that is narrower.
 */
#include "platform/Simd.h"

#include <atomic>

namespace {
std::atomic<TVectorCode> limit{TVectorCode::Avx2};

TVectorCode ProcessorCode() {
#ifdef VELMORA_SSSE3
  // Asked first, since a processor with AVX2 has SSSE3 too.
  if (__builtin_cpu_supports("avx2")) return TVectorCode::Avx2;
  if (__builtin_cpu_supports("ssse3")) return TVectorCode::Ssse3;
#endif
  return TVectorCode::Plain;
}
}  // namespace

void LimitVectorCodeForTesting(TVectorCode widest) { limit = widest; }

TVectorCode VectorCode() {
  static const TVectorCode has = ProcessorCode();
  const TVectorCode allowed = limit.load(std::memory_order_relaxed);
  return has < allowed ? has : allowed;
}
