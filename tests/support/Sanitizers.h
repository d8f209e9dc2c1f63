// VELMORA_ASAN is defined when the build runs under AddressSanitizer, whose
// shadow memory needs more address space than the tests' limits leave.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN 1
#endif
#endif
