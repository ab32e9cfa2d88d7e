#pragma once

// Whether this build runs under AddressSanitizer or ThreadSanitizer (GCC and clang spell it apart).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESTKIT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESTKIT_SANITIZED 1
#endif
