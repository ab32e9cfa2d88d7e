#include <tesselo/gradients.h>

#include "cpu_dispatch.h"

#include <algorithm>
#include <memory>

namespace TESSELO {
namespace {

// Halves a plane with the binomial kernel 1 4 6 4 1 / 16 (replicated border), rows then columns, each pass
// truncating to a byte. Output sample k is centred on source sample 2k.
TESSELO_MULTI_TARGET
void pyramid_gauss_down(const uint8_t* src, uint8_t* dst, int32_t src_width, int32_t src_height,
                        int32_t dst_width, int32_t dst_height) {
    auto tmp = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(dst_width) * src_height);
    const auto col = [&](int32_t c) { return std::clamp(c, 0, src_width - 1); };
    for (int32_t y = 0; y < src_height; ++y) {
        const uint8_t* p = src + static_cast<size_t>(y) * src_width;
        uint8_t* t = tmp.get() + static_cast<size_t>(y) * dst_width;
        for (int32_t k = 0; k < dst_width; ++k) {
            const int32_t c = 2 * k;
            int32_t sum;
            if (c >= 2 && c + 2 < src_width) {
                sum = p[c - 2] + 4 * p[c - 1] + 6 * p[c] + 4 * p[c + 1] + p[c + 2];
            } else {
                sum = p[col(c - 2)] + 4 * p[col(c - 1)] + 6 * p[col(c)] + 4 * p[col(c + 1)] + p[col(c + 2)];
            }
            t[k] = static_cast<uint8_t>(sum >> 4);
        }
    }
    const auto row = [&](int32_t r) {
        return tmp.get() + static_cast<size_t>(std::clamp(r, 0, src_height - 1)) * dst_width;
    };
    for (int32_t k = 0; k < dst_height; ++k) {
        const int32_t c = 2 * k;
        const uint8_t* __restrict r0 = row(c - 2);
        const uint8_t* __restrict r1 = row(c - 1);
        const uint8_t* __restrict r2 = row(c);
        const uint8_t* __restrict r3 = row(c + 1);
        const uint8_t* __restrict r4 = row(c + 2);
        uint8_t* __restrict out = dst + static_cast<size_t>(k) * dst_width;
        for (int32_t x = 0; x < dst_width; ++x) {
            out[x] = static_cast<uint8_t>((r0[x] + 4 * r1[x] + 6 * r2[x] + 4 * r3[x] + r4[x]) >> 4);
        }
    }
}

// Doubles a plane: rows are expanded with 1 6 1 / 8 at even and 1 1 / 2 at odd positions, then the rows are
// combined in place from the top, each even row taking the already finished row two above it and each odd
// row the finished row above it. The source is ((width + 1) / 2) x ((height + 1) / 2).
TESSELO_MULTI_TARGET
void pyramid_up(const uint8_t* src, uint8_t* dst, int32_t dst_width, int32_t dst_height) {
    const int32_t src_width = (dst_width + 1) / 2;
    const int32_t src_height = (dst_height + 1) / 2;
    const auto at = [&](const uint8_t* s, int32_t k) { return s[std::clamp(k, 0, src_width - 1)]; };
    for (int32_t r = 0; r < src_height; ++r) {
        const uint8_t* s = src + static_cast<size_t>(r) * src_width;
        uint8_t* e = dst + static_cast<size_t>(2 * r) * dst_width;
        for (int32_t x = 0; x < dst_width; ++x) {
            const int32_t k = x / 2;
            e[x] = (x % 2 == 0) ? static_cast<uint8_t>((at(s, k - 1) + 6 * s[k] + at(s, k + 1)) >> 3)
                                : static_cast<uint8_t>((s[k] + at(s, k + 1)) >> 1);
        }
    }
    const auto line = [&](int32_t r) { return dst + static_cast<size_t>(r) * dst_width; };
    for (int32_t k = 0; k < src_height; ++k) {
        // Rows may coincide at the borders (the replicated row is the row itself), so no restrict here.
        uint8_t* even = line(2 * k);
        // The row two above once finished; for row 0 the replicated border stands in for it.
        const uint8_t* above = k > 0 ? line(2 * k - 2) : even;
        const uint8_t* next = k + 1 < src_height ? line(2 * k + 2) : even;
        for (int32_t x = 0; x < dst_width; ++x) {
            even[x] = static_cast<uint8_t>((above[x] + 6 * even[x] + next[x]) >> 3);
        }
        if (2 * k + 1 < dst_height) {
            uint8_t* odd = line(2 * k + 1);
            if (k + 1 < src_height) {
                for (int32_t x = 0; x < dst_width; ++x) {
                    odd[x] = static_cast<uint8_t>((even[x] + next[x]) >> 1);
                }
            } else {
                std::copy_n(even, dst_width, odd);
            }
        }
    }
}

} // namespace

void pyramid_gauss(const uint8_t* src, ImageData* reduced, ImageData* expanded, int32_t width, int32_t height,
                   int32_t levels) {
    if (levels < 1 || levels > 9) {
        return;
    }
    const uint8_t* level_src = src;
    for (int32_t i = 0; i < levels; ++i) {
        const int32_t half_width = (width + 1) / 2;
        const int32_t half_height = (height + 1) / 2;
        reduced[i].width = half_width;
        reduced[i].height = half_height;
        pyramid_gauss_down(level_src, reduced[i].data, width, height, half_width, half_height);
        expanded[i].width = width;
        expanded[i].height = height;
        pyramid_up(reduced[i].data, expanded[i].data, width, height);
        level_src = reduced[i].data;
        width = half_width;
        height = half_height;
    }
}

} // namespace TESSELO
