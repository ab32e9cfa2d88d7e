#pragma once

#include <cstdint>

namespace testkit {

// The resident growth a row may show in this build, for a row whose bound in the plain build is
// `plainBound`.
//
// Under AddressSanitizer or ThreadSanitizer the sanitizer's allocator decides the figure, not the code
// under test: its quarantine keeps freed blocks from being reused, its per-thread caches and shadow
// memory grow with the threads and the machine, and when it hands pages back depends on the load. There a
// bound only catches a runaway allocation (a decode that would hold gigabytes): four times the plain
// bound, and at least 256 MiB above it, so that a row holding a gigabyte more than it should still fails.
std::uint64_t memoryBound(std::uint64_t plainBound);

// What `memoryBound` adds under a sanitizer at the least.
inline constexpr std::uint64_t kSanitizerMemoryMargin = std::uint64_t(256) << 20;

} // namespace testkit
