// Whether this test program runs under AddressSanitizer, for the few tests that must measure
// less (its allocator holds freed blocks back, and it slows long inputs): g++ says so with
// __SANITIZE_ADDRESS__, clang only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TANDARO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TANDARO_UNDER_ASAN 1
#endif
#endif
#ifndef TANDARO_UNDER_ASAN
#define TANDARO_UNDER_ASAN 0
#endif
