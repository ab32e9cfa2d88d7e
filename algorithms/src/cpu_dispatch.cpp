/*
 * Decides which vector kernels may run, from processor features and environment overrides. Each
 * answer is computed once, on the first call, and kept in a function-local static. The wider
 * instruction sets build on the narrower ones' answers, so disabling AVX2 disables them too; the
 * gather choice stands apart.
 */
#include "cpu_dispatch.h"

#include <cstdlib>

namespace TESSELO {

bool use_avx2() {
    static const bool allowed = [] {
        const char* off = std::getenv("TESSELO_NO_AVX2");
        // Any non-empty value counts, so TESSELO_NO_AVX2=0 also disables.
        if (off != nullptr && off[0] != '\0') {
            return false;
        }
#if defined(__x86_64__)
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
#else
        return false;
#endif
    }();
    return allowed;
}

bool use_avx2_fma() {
    static const bool allowed = [] {
#if defined(__x86_64__)
        // Order matters: a true use_avx2() has already run __builtin_cpu_init().
        return use_avx2() && __builtin_cpu_supports("fma") != 0;
#else
        return false;
#endif
    }();
    return allowed;
}

bool use_avx512() {
    static const bool allowed = [] {
        const char* off = std::getenv("TESSELO_NO_AVX512");
        if (off != nullptr && off[0] != '\0') {
            return false;
        }
#if defined(__x86_64__)
        return use_avx2_fma() && __builtin_cpu_supports("avx512f") != 0 &&
               __builtin_cpu_supports("avx512bw") != 0;
#else
        return false;
#endif
    }();
    return allowed;
}

bool use_avx512_vbmi() {
    static const bool allowed = [] {
#if defined(__x86_64__)
        return use_avx512() && __builtin_cpu_supports("avx512vbmi") != 0;
#else
        return false;
#endif
    }();
    return allowed;
}

bool use_gathers() {
    static const bool allowed = [] {
        const char* forced = std::getenv("TESSELO_GATHERS");
        if (forced != nullptr && forced[0] != '\0') {
            // Only the first character counts: "01" gives false, "no" gives true.
            return forced[0] != '0';
        }
#if defined(__x86_64__)
        __builtin_cpu_init();
        return __builtin_cpu_is("amd") == 0;
#else
        return false;
#endif
    }();
    return allowed;
}

} // namespace TESSELO
