#pragma once

// Hot loops carry TESSELO_MULTI_TARGET: the compiler builds them for the x86-64 baseline and for AVX2/FMA
// machines and the loader picks one. Results are identical on both, because nothing relies on floating-point
// contraction (it is off for this library) and an explicit fused multiply-add rounds the same in hardware
// and in the C library. ThreadSanitizer cannot run the loader's resolver, and clang does not clone
// function templates, so those builds take one version.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !defined(__clang__)
#define TESSELO_MULTI_TARGET __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TESSELO_MULTI_TARGET
#endif

#if defined(__x86_64__)
// Hand-written AVX2 and AVX-512 kernels; callers pick them only when use_avx2() or use_avx512() says so.
#define TESSELO_AVX2 __attribute__((target("avx2")))
#define TESSELO_AVX2_FMA __attribute__((target("avx2,fma")))
#define TESSELO_AVX512 __attribute__((target("avx2,fma,avx512f,avx512bw")))
#define TESSELO_AVX512_VBMI __attribute__((target("avx2,fma,avx512f,avx512bw,avx512vbmi")))
#endif

namespace TESSELO {

// Whether the hand-written AVX2 kernels may run: the processor has AVX2 and the environment variable
// TESSELO_NO_AVX2 is unset (or empty) when first asked. Every such kernel has a portable twin giving the
// same bytes; the variable lets the tests and benchmarks run the portable twins on an AVX2 machine.
bool use_avx2();

// Whether the AVX2 kernels that fuse multiply-adds may run: use_avx2() and the processor has FMA.
bool use_avx2_fma();

// Whether the AVX-512 kernels may run: use_avx2_fma(), the processor has AVX-512 F and BW, and
// TESSELO_NO_AVX512 is unset or empty (it leaves the AVX2 kernels on, so an AVX-512 machine can test those
// too).
bool use_avx512();

// Whether the AVX-512 kernels that permute bytes across a whole vector may run: use_avx512() and the
// processor has AVX-512 VBMI.
bool use_avx512_vbmi();

// Whether table lookups on eight lanes should use the processor's gather instruction rather than eight scalar
// loads. Gathers are the default except on AMD processors, where measured (family 26) eight scalar loads
// and inserts were faster, and where earlier families run gathers as microcode. TESSELO_GATHERS=1 or 0 in
// the environment, when first asked, forces one way (the tests run both). Meaningful only with use_avx2().
bool use_gathers();

} // namespace TESSELO
