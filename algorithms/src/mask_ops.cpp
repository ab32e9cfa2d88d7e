#include <tesselo/mask_ops.h>

#include "cpu_dispatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TESSELO {
namespace {

// Loops below work in fixed blocks of this many bytes so the compiler keeps each block in vector registers,
// then finish with a scalar tail.
constexpr int kBlock = 32;

uint8_t min(uint8_t a, uint8_t b) {
    return a < b ? a : b;
}

uint8_t max(uint8_t a, uint8_t b) {
    return a > b ? a : b;
}

#if defined(__SSE2__)
// One column of sixteen rows.
struct Lanes {
    __m128i v;
};
#endif

// The per-call choice of minimum or maximum, for single bytes and, where SSE2 exists, sixteen at once.
template <bool TakeMin> struct Extreme {
    uint8_t operator()(uint8_t a, uint8_t b) const { return TakeMin ? min(a, b) : max(a, b); }
#if defined(__SSE2__)
    Lanes operator()(Lanes a, Lanes b) const {
        return {TakeMin ? _mm_min_epu8(a.v, b.v) : _mm_max_epu8(a.v, b.v)};
    }
#endif
};

// out[i] = extreme(a[i], b[i]) over n bytes; the three rows are distinct.
template <bool TakeMin>
void combine_rows(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict out, int n) {
    const Extreme<TakeMin> extreme;
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        for (int k = 0; k < kBlock; ++k) {
            out[i + k] = extreme(a[i + k], b[i + k]);
        }
    }
    for (; i < n; ++i) {
        out[i] = extreme(a[i], b[i]);
    }
}

// acc[i] = extreme(acc[i], b[i]) over n bytes.
template <bool TakeMin> void accumulate_row(uint8_t* __restrict acc, const uint8_t* __restrict b, int n) {
    const Extreme<TakeMin> extreme;
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        for (int k = 0; k < kBlock; ++k) {
            acc[i + k] = extreme(acc[i + k], b[i + k]);
        }
    }
    for (; i < n; ++i) {
        acc[i] = extreme(acc[i], b[i]);
    }
}

// The running extreme of van Herk and Gil-Werman over one line of n elements: the line is cut into blocks
// of 2 * radius + 1 starting at index 0; a prefix extreme from each block's start and a suffix extreme from
// each block's end give any window's extreme with one more comparison, whatever the radius. Windows are
// cut to the line. prefix and suffix are line buffers of n elements.
template <typename T, typename Op>
void running_extreme(const T* line, T* out, T* prefix, T* suffix, int n, int radius, Op extreme) {
    const int window = 2 * radius + 1;
    for (int start = 0; start < n; start += window) {
        const int end = std::min(start + window, n);
        prefix[start] = line[start];
        for (int x = start + 1; x < end; ++x) {
            prefix[x] = extreme(prefix[x - 1], line[x]);
        }
        suffix[end - 1] = line[end - 1];
        for (int x = end - 2; x >= start; --x) {
            suffix[x] = extreme(suffix[x + 1], line[x]);
        }
    }
    for (int x = 0; x < radius; ++x) {
        out[x] = prefix[x + radius];
    }
    for (int x = radius; x < n - radius; ++x) {
        out[x] = extreme(suffix[x - radius], prefix[x + radius]);
    }
    // The last windows end at the line's end: the suffix from x - radius reaches it within its block, and
    // the prefix of the last block covers the rest when the window crosses into it.
    const int last_start = (n - 1) / window * window;
    for (int x = std::max(n - radius, radius); x < n; ++x) {
        const int from = x - radius;
        out[x] = from >= last_start ? suffix[from] : extreme(suffix[from], prefix[n - 1]);
    }
}

#if defined(__SSE2__)
// Transposes a 16 x 16 byte tile by interleaving bytes, then pairs, quads and eights of rows.
void transpose_16x16(const uint8_t* src, std::ptrdiff_t src_stride, uint8_t* dst, std::ptrdiff_t dst_stride) {
    __m128i a[16];
    __m128i b[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * src_stride));
    }
    // b[i]: rows 2i, 2i+1 as byte pairs, columns 0-7; b[i + 8]: columns 8-15.
    for (int i = 0; i < 8; ++i) {
        b[i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
        b[i + 8] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
    }
    // a[4q + i]: rows 4i..4i+3, columns 4q..4q+3.
    for (int h = 0; h < 2; ++h) {
        for (int i = 0; i < 4; ++i) {
            a[8 * h + i] = _mm_unpacklo_epi16(b[8 * h + 2 * i], b[8 * h + 2 * i + 1]);
            a[8 * h + i + 4] = _mm_unpackhi_epi16(b[8 * h + 2 * i], b[8 * h + 2 * i + 1]);
        }
    }
    // b[4q + 2h + n]: rows 8n..8n+7, columns 4q+2h, 4q+2h+1.
    for (int q = 0; q < 4; ++q) {
        for (int n = 0; n < 2; ++n) {
            b[4 * q + n] = _mm_unpacklo_epi32(a[4 * q + 2 * n], a[4 * q + 2 * n + 1]);
            b[4 * q + n + 2] = _mm_unpackhi_epi32(a[4 * q + 2 * n], a[4 * q + 2 * n + 1]);
        }
    }
    // Column 2k of the tile is the low half pair of b[2k], b[2k + 1]; column 2k + 1 the high half.
    for (int k = 0; k < 8; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * k) * dst_stride),
                         _mm_unpacklo_epi64(b[2 * k], b[2 * k + 1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * k + 1) * dst_stride),
                         _mm_unpackhi_epi64(b[2 * k], b[2 * k + 1]));
    }
}

// Sixteen rows of width bytes (rows `stride` apart) to or from width columns of sixteen lanes.
void rows_to_columns(const uint8_t* rows, std::ptrdiff_t stride, int width, Lanes* columns) {
    auto* out = reinterpret_cast<uint8_t*>(columns);
    std::ptrdiff_t x = 0;
    for (; x + 16 <= width; x += 16) {
        transpose_16x16(rows + x, stride, out + 16 * x, 16);
    }
    for (; x < width; ++x) {
        for (int r = 0; r < 16; ++r) {
            out[16 * x + r] = rows[r * stride + x];
        }
    }
}

void columns_to_rows(const Lanes* columns, int width, uint8_t* rows, std::ptrdiff_t stride) {
    const auto* in = reinterpret_cast<const uint8_t*>(columns);
    std::ptrdiff_t x = 0;
    for (; x + 16 <= width; x += 16) {
        transpose_16x16(in + 16 * x, 16, rows + x, stride);
    }
    for (; x < width; ++x) {
        for (int r = 0; r < 16; ++r) {
            rows[r * stride + x] = in[16 * x + r];
        }
    }
}
#endif

// One pass along rows: dst pixel x = extreme of src pixels x - radius .. x + radius of its row, cut to the
// row. Where SSE2 exists, sixteen rows are turned into columns of sixteen lanes so that each step of the
// running extreme serves all sixteen rows; the rows left over go one at a time.
template <bool TakeMin>
void filter_hori(const uint8_t* src, uint8_t* dst, int width, int height, int radius) {
    const Extreme<TakeMin> extreme;
    int y = 0;
#if defined(__SSE2__)
    if (height >= 16) {
        std::vector<Lanes> lines(4 * static_cast<std::size_t>(width));
        Lanes* columns = lines.data();
        Lanes* out = columns + width;
        for (; y + 16 <= height; y += 16) {
            rows_to_columns(src + static_cast<std::ptrdiff_t>(y) * width, width, width, columns);
            running_extreme(columns, out, out + width, out + 2 * width, width, radius, extreme);
            columns_to_rows(out, width, dst + static_cast<std::ptrdiff_t>(y) * width, width);
        }
    }
#endif
    std::vector<uint8_t> prefix(width);
    std::vector<uint8_t> suffix(width);
    for (; y < height; ++y) {
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * width;
        running_extreme(src + offset, dst + offset, prefix.data(), suffix.data(), width, radius, extreme);
    }
}

// One pass along columns, done a whole row at a time so every step is a vector operation over the row.
// dst row y = extreme of src rows y - radius .. y + radius, cut to the plane. The suffix rows of one block
// are held while the prefix of the next block is accumulated in a single running row.
template <bool TakeMin>
void filter_vert(const uint8_t* src, uint8_t* dst, int width, int height, int radius) {
    const int window = 2 * radius + 1;
    auto row = [&](const uint8_t* plane, int y) { return plane + static_cast<std::ptrdiff_t>(y) * width; };
    auto out_row = [&](int y) { return dst + static_cast<std::ptrdiff_t>(y) * width; };
    std::vector<uint8_t> suffix(static_cast<std::size_t>(window) * width);
    std::vector<uint8_t> running(width);
    auto suffix_row = [&](int i) { return suffix.data() + static_cast<std::ptrdiff_t>(i) * width; };

    // Rows above radius: their window starts at row 0, so a prefix from row 0 is the answer.
    std::memcpy(running.data(), row(src, 0), width);
    for (int q = 1; q < radius; ++q) {
        accumulate_row<TakeMin>(running.data(), row(src, q), width);
    }
    for (int y = 0; y < radius; ++y) {
        accumulate_row<TakeMin>(running.data(), row(src, y + radius), width);
        std::memcpy(out_row(y), running.data(), width);
    }

    for (int start = 0; start + radius < height; start += window) {
        const int end = std::min(start + window, height);
        // Suffix rows of this block, from its end upwards.
        std::memcpy(suffix_row(end - 1 - start), row(src, end - 1), width);
        for (int q = end - 2; q >= start; --q) {
            combine_rows<TakeMin>(suffix_row(q + 1 - start), row(src, q), suffix_row(q - start), width);
        }
        // Destination rows whose window begins in this block.
        const int y_first = start + radius;
        const int y_last = std::min(end - 1 + radius, height - 1);
        bool running_started = false;
        for (int y = y_first; y <= y_last; ++y) {
            const int q = std::min(y + radius, height - 1);
            const uint8_t* head = suffix_row(y - radius - start);
            if (q < end) {
                // The window ends inside this block (its last row, or the plane's end).
                std::memcpy(out_row(y), head, width);
                continue;
            }
            if (!running_started) {
                std::memcpy(running.data(), row(src, end), width);
                for (int p = end + 1; p <= q; ++p) {
                    accumulate_row<TakeMin>(running.data(), row(src, p), width);
                }
                running_started = true;
            } else if (y + radius <= height - 1) {
                accumulate_row<TakeMin>(running.data(), row(src, q), width);
            }
            combine_rows<TakeMin>(head, running.data(), out_row(y), width);
        }
    }
}

template <bool TakeMin>
void filter_extreme(const uint8_t* src, uint8_t* dst, int width, int height, int radius) {
    const int window = 2 * radius + 1;
    if (width < window || height < window) {
        // src and dst may be the same plane.
        std::memmove(dst, src, static_cast<std::size_t>(width) * height);
        return;
    }
    std::vector<uint8_t> across(static_cast<std::size_t>(width) * height);
    filter_hori<TakeMin>(src, across.data(), width, height, radius);
    filter_vert<TakeMin>(across.data(), dst, width, height, radius);
}

#if defined(__x86_64__)
// Bytes of whole blocks of this many bytes in the AVX2 threshold loop: four vectors are loaded before any
// is stored.
constexpr std::size_t kThresholdBlock = 128;

// The bytes [0, blocks * kThresholdBlock) of src thresholded into dst; src is read a block ahead of any write
// to it.
// A byte above the level leaves a non-zero saturating difference.
TESSELO_AVX2 inline __m256i threshold32(__m256i v, __m256i levels, __m256i ons) {
    return _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_subs_epu8(v, levels), _mm256_setzero_si256()), ons);
}

TESSELO_AVX2 void threshold_blocks_avx2(const uint8_t* src, uint8_t* dst, std::size_t blocks, uint8_t level,
                                        uint8_t on) {
    const __m256i levels = _mm256_set1_epi8(static_cast<char>(level));
    const __m256i ons = _mm256_set1_epi8(static_cast<char>(on));
    for (std::size_t b = 0; b < blocks; ++b) {
        const auto* in = reinterpret_cast<const __m256i*>(src + b * kThresholdBlock);
        auto* out = reinterpret_cast<__m256i*>(dst + b * kThresholdBlock);
        const __m256i v0 = _mm256_loadu_si256(in);
        const __m256i v1 = _mm256_loadu_si256(in + 1);
        const __m256i v2 = _mm256_loadu_si256(in + 2);
        const __m256i v3 = _mm256_loadu_si256(in + 3);
        _mm256_storeu_si256(out, threshold32(v0, levels, ons));
        _mm256_storeu_si256(out + 1, threshold32(v1, levels, ons));
        _mm256_storeu_si256(out + 2, threshold32(v2, levels, ons));
        _mm256_storeu_si256(out + 3, threshold32(v3, levels, ons));
    }
}
#endif

} // namespace

void threshold(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t thresh,
               int32_t value) {
    if (width < 1 || height < 1) {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(width) * height;
    const uint8_t on = static_cast<uint8_t>(value);
    // Bytes are compared as signed integers: at 255 or more nothing passes, below 0 everything does.
    if (thresh >= 255 || thresh < 0) {
        std::memset(dst, thresh < 0 ? on : 0, count);
        return;
    }
    const uint8_t level = static_cast<uint8_t>(thresh);
    std::size_t i = 0;
    // Whole blocks only when the destination cannot overwrite source bytes not yet read: the same plane,
    // or no overlap within a block.
    const auto from = reinterpret_cast<std::uintptr_t>(src);
    const auto to = reinterpret_cast<std::uintptr_t>(dst);
    const bool blocks_safe = to <= from || to >= from + kBlock;
#if defined(__x86_64__)
    if (use_avx2() && (to <= from || to >= from + kThresholdBlock)) {
        const std::size_t blocks = count / kThresholdBlock;
        threshold_blocks_avx2(src, dst, blocks, level, on);
        i = blocks * kThresholdBlock;
    }
#endif
    if (blocks_safe) {
        for (; i + kBlock <= count; i += kBlock) {
            uint8_t block[kBlock];
            for (int k = 0; k < kBlock; ++k) {
                block[k] = src[i + k] > level ? on : 0;
            }
            std::memcpy(dst + i, block, kBlock);
        }
    }
    for (; i < count; ++i) {
        dst[i] = src[i] > level ? on : 0;
    }
}

void filter_max(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius) {
    filter_extreme<false>(src, dst, width, height, radius);
}

void filter_min(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius) {
    filter_extreme<true>(src, dst, width, height, radius);
}

void dilate_mask(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius) {
    filter_extreme<false>(src, dst, width, height, radius);
}

void erode_mask(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius) {
    filter_extreme<true>(src, dst, width, height, radius);
}

int32_t get_mask_edge(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
                      int32_t dst_stride, int32_t mode) {
    const uint8_t target = mode == 1 ? 0 : 255;
    const uint8_t other = mode == 1 ? 255 : 0;
    // Whole destination rows, the bytes past the width included.
    for (int y = 0; y < height; ++y) {
        std::memset(dst + static_cast<std::ptrdiff_t>(y) * dst_stride, 0, std::max(dst_stride, 0));
    }
    int32_t marked = 0;
    auto mark = [&](uint8_t* out) {
        *out = 255;
        ++marked;
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = src + static_cast<std::ptrdiff_t>(y) * src_stride;
        uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * dst_stride;
        if (y == 0 || y == height - 1) {
            for (int x = 0; x < width; ++x) {
                if (line[x] == target) {
                    mark(out + x);
                }
            }
            continue;
        }
        const uint8_t* up = line - src_stride;
        const uint8_t* down = line + src_stride;
        for (int x = 0; x < width; ++x) {
            if (line[x] != target) {
                continue;
            }
            const bool on_frame = x == 0 || x == width - 1;
            if (on_frame || up[x] == other || down[x] == other || line[x - 1] == other ||
                line[x + 1] == other) {
                mark(out + x);
            }
        }
    }
    return marked;
}

void get_mask_pos(const ImageData& mask, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom,
                  int32_t mode) {
    const uint8_t target = mode == 1 ? 0 : 255;
    left = top = right = bottom = -1;
    for (int y = 0; y < mask.height; ++y) {
        const uint8_t* line = mask.data + static_cast<std::ptrdiff_t>(y) * mask.stride;
        const uint8_t* end = line + std::max(mask.width, 0);
        const uint8_t* first = std::find(line, end, target);
        if (first == end) {
            continue;
        }
        const int x_first = static_cast<int>(first - line);
        int x_last = mask.width - 1;
        while (line[x_last] != target) {
            --x_last;
        }
        if (top < 0) {
            top = y;
            left = x_first;
            right = x_last;
        }
        left = std::min(left, x_first);
        right = std::max(right, x_last);
        bottom = y;
    }
}

} // namespace TESSELO
