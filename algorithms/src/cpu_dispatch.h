#pragma once

// Hot loops carry TESSELO_MULTI_TARGET: the compiler builds them for the x86-64 baseline and for AVX2/FMA
// machines and the loader picks one. Results are identical on both, because nothing relies on floating-point
// contraction (it is off for this library) and an explicit fused multiply-add rounds the same in hardware
// and in the C library. ThreadSanitizer cannot run the loader's resolver, so its builds take one version.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define TESSELO_MULTI_TARGET __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TESSELO_MULTI_TARGET
#endif
