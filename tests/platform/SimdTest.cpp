// The vector paths are compiled on every x86 build (the 32-bit Windows one
// too) and taken where the processor has SSSE3; otherwise the tests that run
// each kernel both ways would compare the plain code with itself.
#include "platform/Simd.h"

#include <gtest/gtest.h>

TEST(Simd, X86BuildsTakeTheVectorPathsWhereTheProcessorHasThem) {
#if defined(__i386__) || defined(__x86_64__)
#ifndef VELMORA_SSSE3
  FAIL() << "an x86 build without the vector paths";
#else
  EXPECT_EQ(UseSsse3(), bool(__builtin_cpu_supports("ssse3")));
  ForcePlainCodeForTesting(true);
  EXPECT_FALSE(UseSsse3());
  ForcePlainCodeForTesting(false);
  EXPECT_EQ(UseSsse3(), bool(__builtin_cpu_supports("ssse3")));
#endif
#else
  EXPECT_FALSE(UseSsse3());
#endif
}
