#include <tesselo/bilateral.h>
#include <tesselo/log.h>

#include "cpu_dispatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

// Recursive bilateral filtering after Yang: along each row (then each column) a causal and an anti-causal
// first-order recursion, y[i] = (1 - a) x[i] + w(i, i-1) y[i-1], where w folds the spatial feedback a into a
// range weight of the colour distance; the weights themselves run through the same recursion and normalise
// the sum of both directions. All recursions are single precision with fused multiply-adds.

namespace TESSELO {
namespace {

using RangeTable = std::array<float, 256>;

// Colour distance 0..255 of two neighbouring pixels: the channel difference for grey, a weighted mean of the
// first three differences for colour (a fourth channel does not count), and none for two channels.
template <int C> inline int distance(const uint8_t* p, const uint8_t* q) {
    if constexpr (C == 1) {
        return std::abs(p[0] - q[0]);
    } else if constexpr (C == 2) {
        return 0;
    } else {
        const int d0 = std::abs(p[0] - q[0]);
        const int d1 = std::abs(p[1] - q[1]);
        const int d2 = std::abs(p[2] - q[2]);
        return ((d0 + d2) >> 2) + (d1 >> 1);
    }
}

inline uint8_t to_byte(float v) {
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// Scratch of the row pass: the causal sums and weights of one row, and the step weights between its
// neighbours (the anti-causal step from x + 1 to x uses the same weight as the causal step from x to x + 1,
// which lets a row be written in place once its recursions have read it).
struct RowScratch {
    explicit RowScratch(size_t width, int channels)
        : sums(std::make_unique_for_overwrite<float[]>(width * channels)),
          factors(std::make_unique_for_overwrite<float[]>(width)),
          steps(std::make_unique_for_overwrite<float[]>(width)) {}
    std::unique_ptr<float[]> sums;
    std::unique_ptr<float[]> factors;
    std::unique_ptr<float[]> steps;
};

template <int C>
TESSELO_MULTI_TARGET void filter_rows(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                      const RangeTable& table, float feed, RowScratch& scratch) {
    float* __restrict sums = scratch.sums.get();
    float* __restrict factors = scratch.factors.get();
    float* __restrict steps = scratch.steps.get();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * width * C;
        uint8_t* d = dst + static_cast<size_t>(y) * width * C;
        for (int k = 0; k < C; ++k) {
            sums[k] = s[k];
        }
        factors[0] = 1.0f;
        for (int32_t x = 1; x < width; ++x) {
            const float u = table[distance<C>(s + x * C, s + (x - 1) * C)];
            steps[x] = u;
            factors[x] = std::fma(factors[x - 1], u, feed);
            for (int k = 0; k < C; ++k) {
                sums[x * C + k] = std::fma(sums[(x - 1) * C + k], u, static_cast<float>(s[x * C + k]) * feed);
            }
        }
        std::array<float, C> back;
        float back_factor = 1.0f;
        const auto emit = [&](int32_t x) {
            const float norm = 1.0f / (factors[x] + back_factor);
            for (int k = 0; k < C; ++k) {
                d[x * C + k] = to_byte((sums[x * C + k] + back[k]) * norm);
            }
        };
        const int32_t last = width - 1;
        for (int k = 0; k < C; ++k) {
            back[k] = s[last * C + k];
        }
        emit(last);
        for (int32_t x = last - 1; x >= 0; --x) {
            const float v = steps[x + 1];
            back_factor = std::fma(back_factor, v, feed);
            for (int k = 0; k < C; ++k) {
                back[k] = std::fma(back[k], v, static_cast<float>(s[x * C + k]) * feed);
            }
            emit(x);
        }
    }
}

// Columns are processed in strips of this many pixels so that the causal state of a strip stays in cache.
constexpr int32_t kStrip = 64;

// Scratch of the column pass for one strip: causal sums, weights and step weights of every row.
struct ColumnScratch {
    ColumnScratch(size_t height, int channels)
        : sums(std::make_unique_for_overwrite<float[]>(height * kStrip * channels)),
          factors(std::make_unique_for_overwrite<float[]>(height * kStrip)),
          steps(std::make_unique_for_overwrite<float[]>(height * kStrip)),
          back(std::make_unique_for_overwrite<float[]>(kStrip * channels)),
          back_factors(std::make_unique_for_overwrite<float[]>(kStrip)) {}
    std::unique_ptr<float[]> sums;
    std::unique_ptr<float[]> factors;
    std::unique_ptr<float[]> steps;
    std::unique_ptr<float[]> back;
    std::unique_ptr<float[]> back_factors;
};

// Values from dst (the row pass result), distances from guide (the unfiltered input); dst is overwritten
// bottom-up, each row only after the anti-causal recursion has read it.
template <int C>
TESSELO_MULTI_TARGET void filter_columns(const uint8_t* guide, uint8_t* dst, int32_t width, int32_t height,
                                         const RangeTable& table, float feed, ColumnScratch& scratch) {
    float* __restrict sums = scratch.sums.get();
    float* __restrict factors = scratch.factors.get();
    float* __restrict steps = scratch.steps.get();
    float* __restrict back = scratch.back.get();
    float* __restrict back_factors = scratch.back_factors.get();
    const size_t row_bytes = static_cast<size_t>(width) * C;
    for (int32_t x0 = 0; x0 < width; x0 += kStrip) {
        const int32_t n = std::min(kStrip, width - x0);
        const uint8_t* g = guide + static_cast<size_t>(x0) * C;
        uint8_t* d = dst + static_cast<size_t>(x0) * C;
        for (int32_t i = 0; i < n * C; ++i) {
            sums[i] = d[i];
        }
        for (int32_t i = 0; i < n; ++i) {
            factors[i] = 1.0f;
        }
        for (int32_t y = 1; y < height; ++y) {
            const uint8_t* gy = g + y * row_bytes;
            const uint8_t* gp = gy - row_bytes;
            const uint8_t* dy = d + y * row_bytes;
            const float* prev_sums = sums + static_cast<size_t>(y - 1) * kStrip * C;
            float* cur_sums = sums + static_cast<size_t>(y) * kStrip * C;
            const float* prev_factors = factors + static_cast<size_t>(y - 1) * kStrip;
            float* cur_factors = factors + static_cast<size_t>(y) * kStrip;
            float* cur_steps = steps + static_cast<size_t>(y) * kStrip;
            for (int32_t i = 0; i < n; ++i) {
                const float u = table[distance<C>(gy + i * C, gp + i * C)];
                cur_steps[i] = u;
                cur_factors[i] = std::fma(prev_factors[i], u, feed);
                for (int k = 0; k < C; ++k) {
                    cur_sums[i * C + k] =
                        std::fma(prev_sums[i * C + k], u, static_cast<float>(dy[i * C + k]) * feed);
                }
            }
        }
        for (int32_t y = height - 1; y >= 0; --y) {
            uint8_t* dy = d + y * row_bytes;
            const float* cur_sums = sums + static_cast<size_t>(y) * kStrip * C;
            const float* cur_factors = factors + static_cast<size_t>(y) * kStrip;
            if (y == height - 1) {
                for (int32_t i = 0; i < n * C; ++i) {
                    back[i] = dy[i];
                }
                for (int32_t i = 0; i < n; ++i) {
                    back_factors[i] = 1.0f;
                }
            } else {
                const float* next_steps = steps + static_cast<size_t>(y + 1) * kStrip;
                for (int32_t i = 0; i < n; ++i) {
                    const float v = next_steps[i];
                    back_factors[i] = std::fma(back_factors[i], v, feed);
                    for (int k = 0; k < C; ++k) {
                        back[i * C + k] =
                            std::fma(back[i * C + k], v, static_cast<float>(dy[i * C + k]) * feed);
                    }
                }
            }
            for (int32_t i = 0; i < n; ++i) {
                const float norm = 1.0f / (cur_factors[i] + back_factors[i]);
                for (int k = 0; k < C; ++k) {
                    dy[i * C + k] = to_byte((cur_sums[i * C + k] + back[i * C + k]) * norm);
                }
            }
        }
    }
}

template <int C> void run(const ImageData& in, ImageData& out, const RangeTable& table, float feed) {
    const size_t width = static_cast<size_t>(in.width);
    const size_t height = static_cast<size_t>(in.height);
    {
        RowScratch scratch(width, C);
        filter_rows<C>(in.data, out.data, in.width, in.height, table, feed, scratch);
    }
    ColumnScratch scratch(height, C);
    filter_columns<C>(in.data, out.data, in.width, in.height, table, feed, scratch);
}

} // namespace

void bilateral_filter(const ImageData& in, ImageData& out, float sigma_spatial, float sigma_range) {
    // Beyond the dimension mismatch, channel counts outside 1..4 and sigmas that are not positive (which
    // would divide by zero or let the recursions grow without bound) are refused the same way.
    const bool same = in.width == out.width && in.height == out.height && in.channels == out.channels;
    const bool usable = in.width >= 0 && in.height >= 0 && in.channels >= 1 && in.channels <= 4 &&
                        sigma_spatial > 0.0f && sigma_range > 0.0f;
    if (!same || !usable) {
        log_print("input and output data mismatch!");
        return;
    }
    if (in.width == 0 || in.height == 0) {
        return;
    }
    const float alpha =
        static_cast<float>(std::exp(-std::sqrt(2.0) / static_cast<double>(255.0f * sigma_spatial)));
    const float feed = 1.0f - alpha;
    const float inverse = (1.0f / 255.0f) / sigma_range;
    RangeTable table;
    for (int d = 0; d < 256; ++d) {
        table[d] = std::exp(-static_cast<float>(d) * inverse) * alpha;
    }
    switch (in.channels) {
    case 1:
        run<1>(in, out, table, feed);
        break;
    case 2:
        run<2>(in, out, table, feed);
        break;
    case 3:
        run<3>(in, out, table, feed);
        break;
    default:
        run<4>(in, out, table, feed);
        break;
    }
}

} // namespace TESSELO
