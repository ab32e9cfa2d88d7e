#pragma once

namespace gfx::cpu {

// Whether the processor runs AVX2 code. Hot row loops come in a plain build and one compiled with
// [[gnu::target("avx2")]], chosen per call with this (not with ifunc resolvers: they run before the
// sanitizers' runtimes are up).
inline bool hasAvx2() {
#if defined(__x86_64__)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

} // namespace gfx::cpu
