#pragma once

// Replaces the global allocation functions of the test program that includes this header (include it in
// exactly one source file per program) so that a test can make the n-th allocation fail and count the
// blocks still alive afterwards.
#include <atomic>
#include <cstdlib>
#include <new>

namespace mask_fixtures::allocation_probe {

// Allocations left before one fails; negative = never fail.
inline std::atomic<long> budget{-1};
inline std::atomic<long> live{0};

// Calls `run` with the first, second, ... allocation failing until it completes. Returns false when a failed
// run left a block behind or a run failed in another way; `runs` receives the number of failing runs.
template <typename Run> bool every_failure_releases_everything(Run run, int& runs) {
    runs = 0;
    for (long fail_at = 0;; ++fail_at) {
        const long before = live.load();
        budget = fail_at;
        try {
            run();
            budget = -1;
            return true;
        } catch (const std::bad_alloc&) {
            budget = -1;
            ++runs;
            if (live.load() != before) {
                return false;
            }
        }
    }
}

} // namespace mask_fixtures::allocation_probe

// Kept out of line: once inlined, the compiler pairs malloc/free against new/delete and warns.
__attribute__((noinline)) void* operator new(std::size_t size) {
    using namespace mask_fixtures::allocation_probe;
    long left = budget.load();
    while (left >= 0) {
        if (left == 0) {
            throw std::bad_alloc();
        }
        if (budget.compare_exchange_weak(left, left - 1)) {
            break;
        }
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    ++live;
    return p;
}

__attribute__((noinline)) void operator delete(void* p) noexcept {
    if (p != nullptr) {
        --mask_fixtures::allocation_probe::live;
        std::free(p);
    }
}

__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
