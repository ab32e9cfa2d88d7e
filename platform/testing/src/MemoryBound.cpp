/*
 * Loosens a memory bound in sanitizer builds to four times its size or a fixed margin more,
 * whichever is larger.
 */
#include <testkit/MemoryBound.h>

#include "Sanitized.h"

#include <algorithm>

namespace testkit {

std::uint64_t memoryBound(std::uint64_t plainBound) {
#if defined(TESTKIT_SANITIZED)
    return std::max(4 * plainBound, plainBound + kSanitizerMemoryMargin);
#else
    return plainBound;
#endif
}

} // namespace testkit
