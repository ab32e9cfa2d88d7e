#pragma once

#include <tesselo/export.h>

#include <cstdint>

namespace TESSELO {

// Conversions between 8-bit sRGB and 8-bit CIE L*a*b*: byte 0 = L * 255 / 100, byte 1 = a + 128,
// byte 2 = b + 128, each limited to 0..255. Planes without a stride argument are contiguous. Nothing is
// checked; a width or height below 1 converts nothing.

// Exact conversion in single precision (D65 white, true sRGB exponent), truncating to bytes. src and dst may
// be the same buffer.
TESSELO_API void rgb_to_lab(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height);

// The fast pair below is table-driven and works on X, Y, Z as the sRGB matrix gives them, not divided by the
// white point: it is consistent with itself (white encodes as 255, 119, 122) but not with rgb_to_lab.
//
// Tables for repeated calls: build them once with the init routines and pass them to every call. A driver
// copies the tables it is given at its start; when any of its table pointers is null it builds all of its
// tables itself.
//
// Threads: each driver splits the rows into `threads` bands of ceil(height / threads) rows (threads < 1:
// the smaller of get_cpu_core_num() and 4), converts each band on a thread of its own and returns when all
// have finished. Bands write disjoint rows; the result does not depend on the thread count.

// gamma: 256 entries (linear value of a byte, scaled by 1024); cube_root: 1500 entries (scaled by 2^20).
TESSELO_API void init_rgb_to_lab_fast(int32_t* gamma, int32_t* cube_root);

// y: 256 entries by L byte; x and z: 65536 entries by L byte * 256 + a (or b) byte; inverse_gamma: 4096
// entries by linear value * 4096.
TESSELO_API void init_lab_to_rgb_fast(int32_t* y, int32_t* x, int32_t* z, uint16_t* inverse_gamma);

// Contiguous RGB to contiguous Lab. gamma and cube_root are tables as init_rgb_to_lab_fast makes them.
TESSELO_API void rgb_to_lab_fast(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                 const void* gamma, const void* cube_root, int32_t threads);

// Four-byte pixels read at src_stride (order 1: bytes 2, 1, 0 are R, G, B; any other order: bytes 0, 1, 2;
// byte 3 ignored) to contiguous Lab.
TESSELO_API void rgb_to_lab_c4_c3(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                  int32_t src_stride, int32_t order, const void* gamma, const void* cube_root,
                                  int32_t threads);

// Contiguous Lab to contiguous RGB, only where the contiguous width x height mask is non-zero; other
// destination pixels are left as they are. Output bytes never exceed 254.
TESSELO_API void lab_to_rgb_fast(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                 const uint8_t* mask, const void* y, const void* x, const void* z,
                                 const void* inverse_gamma, int32_t threads);

// Contiguous Lab to four-byte pixels written at dst_stride (order 1: R to byte 2 and B to byte 0; any other
// order: R to byte 0 and B to byte 2); byte 3 is left as it was.
TESSELO_API void lab_to_rgb_c3_c4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                  int32_t dst_stride, int32_t order, const void* y, const void* x,
                                  const void* z, const void* inverse_gamma, int32_t threads);

} // namespace TESSELO
