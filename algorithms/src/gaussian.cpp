#include <tesselo/gaussian.h>
#include <tesselo/log.h>

#include "cpu_dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace TESSELO {
namespace {

bool kernel_fits(int32_t width, int32_t height, int32_t kernel_size) {
    if (kernel_size % 2 == 0) {
        log_print("kernel size must be odd!\n");
        return false;
    }
    if (width < kernel_size || height < kernel_size) {
        log_print("image size too small!\n");
        return false;
    }
    return true;
}

float tap_sum(int32_t kernel_size, const float* kernel) {
    float sum = 0.0f;
    for (int32_t k = 0; k < kernel_size; ++k) {
        sum += kernel[k];
    }
    return sum;
}

// Clamped to 0..255 and rounded to nearest, halves up: truncating would darken flat regions, because the
// normalised sum of a constant lands just below it for many values. NaN (a kernel summing to zero) gives 0.
TESSELO_MULTI_TARGET
void store_bytes(const float* __restrict acc, float scale, uint8_t* __restrict out, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        float v = acc[x] * scale;
        v = v > 0.0f ? v : 0.0f;
        v = v < 255.0f ? v : 255.0f;
        out[x] = static_cast<uint8_t>(static_cast<int32_t>(v + 0.5f));
    }
}

// acc[x] = sum over k of kernel[k] * samples[x + k], each pixel's products added in tap order.
TESSELO_MULTI_TARGET
void correlate_row(const float* __restrict samples, const float* __restrict kernel, int32_t kernel_size,
                   float* __restrict acc, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        acc[x] = kernel[0] * samples[x];
    }
    for (int32_t k = 1; k < kernel_size; ++k) {
        const float tap = kernel[k];
        const float* __restrict shifted = samples + k;
        for (int32_t x = 0; x < width; ++x) {
            acc[x] += tap * shifted[x];
        }
    }
}

TESSELO_MULTI_TARGET
void widen_row(const uint8_t* __restrict src, float* __restrict out, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        out[x] = static_cast<float>(src[x]);
    }
}

TESSELO_MULTI_TARGET
void accumulate_row(const uint8_t* __restrict src, float tap, float* __restrict acc, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        acc[x] += tap * static_cast<float>(src[x]);
    }
}

// Correlates every row with an odd float kernel (replicated border), dividing by the tap sum.
void filter_hori(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t kernel_size,
                 const float* kernel) {
    if (!kernel_fits(width, height, kernel_size)) {
        return;
    }
    const float scale = 1.0f / tap_sum(kernel_size, kernel);
    const int32_t radius = (kernel_size - 1) / 2;
    std::vector<float> padded(static_cast<size_t>(width) + 2 * radius);
    std::vector<float> acc(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + static_cast<size_t>(y) * width;
        std::fill_n(padded.begin(), radius, static_cast<float>(row[0]));
        widen_row(row, padded.data() + radius, width);
        std::fill_n(padded.begin() + radius + width, radius, static_cast<float>(row[width - 1]));
        correlate_row(padded.data(), kernel, kernel_size, acc.data(), width);
        store_bytes(acc.data(), scale, dst + static_cast<size_t>(y) * width, width);
    }
}

// The same down every column.
void filter_vert(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t kernel_size,
                 const float* kernel) {
    if (!kernel_fits(width, height, kernel_size)) {
        return;
    }
    const float scale = 1.0f / tap_sum(kernel_size, kernel);
    const int32_t radius = (kernel_size - 1) / 2;
    std::vector<float> acc(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int32_t k = 0; k < kernel_size; ++k) {
            const int32_t r = std::clamp(y - radius + k, 0, height - 1);
            accumulate_row(src + static_cast<size_t>(r) * width, kernel[k], acc.data(), width);
        }
        store_bytes(acc.data(), scale, dst + static_cast<size_t>(y) * width, width);
    }
}

// Byte rows of the 1 2 1 / 4 pass; edges replicate the outermost sample.
TESSELO_MULTI_TARGET
void binomial3_row(const uint8_t* __restrict p, uint8_t* __restrict t, int32_t width) {
    const int32_t last = width - 1;
    t[0] = static_cast<uint8_t>((3 * p[0] + p[std::min(1, last)]) >> 2);
    for (int32_t x = 1; x < last; ++x) {
        t[x] = static_cast<uint8_t>((p[x - 1] + 2 * p[x] + p[x + 1]) >> 2);
    }
    if (last > 0) {
        t[last] = static_cast<uint8_t>((p[last - 1] + 3 * p[last]) >> 2);
    }
}

TESSELO_MULTI_TARGET
void binomial3_combine(const uint8_t* __restrict a, const uint8_t* __restrict b, const uint8_t* __restrict c,
                       uint8_t* __restrict out, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        out[x] = static_cast<uint8_t>((a[x] + 2 * b[x] + c[x]) >> 2);
    }
}

// Byte rows of the 1 4 6 4 1 / 16 pass; the two samples at each end take the clamped form.
TESSELO_MULTI_TARGET
void binomial5_row(const uint8_t* __restrict p, uint8_t* __restrict t, int32_t width) {
    const int32_t last = width - 1;
    const auto clamped = [&](int32_t x) {
        const auto at = [&](int32_t i) { return static_cast<int32_t>(p[std::clamp(i, 0, last)]); };
        return static_cast<uint8_t>((at(x - 2) + 4 * at(x - 1) + 6 * at(x) + 4 * at(x + 1) + at(x + 2)) >> 4);
    };
    const int32_t interior_end = width - 2;
    for (int32_t x = 0; x < std::min(2, width); ++x) {
        t[x] = clamped(x);
    }
    for (int32_t x = 2; x < interior_end; ++x) {
        t[x] = static_cast<uint8_t>((p[x - 2] + 4 * p[x - 1] + 6 * p[x] + 4 * p[x + 1] + p[x + 2]) >> 4);
    }
    for (int32_t x = std::max(2, interior_end); x < width; ++x) {
        t[x] = clamped(x);
    }
}

TESSELO_MULTI_TARGET
void binomial5_combine(const uint8_t* __restrict a, const uint8_t* __restrict b, const uint8_t* __restrict c,
                       const uint8_t* __restrict d, const uint8_t* __restrict e, uint8_t* __restrict out,
                       int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        out[x] = static_cast<uint8_t>((a[x] + 4 * b[x] + 6 * c[x] + 4 * d[x] + e[x]) >> 4);
    }
}

} // namespace

void gaussian_blur(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t kernel_size,
                   float sigma) {
    const int32_t k = kernel_size > 3 ? kernel_size : 3;
    if (!(sigma > 0.0f)) {
        sigma = static_cast<float>(0.15 * (k - 1) + 0.5);
    }
    // Taps exp(-i^2 / 2 sigma^2) / (sigma sqrt(2 pi)); only their shape matters, the passes divide by the
    // sum. A size the passes will refuse gets no kernel (they log and never read it).
    std::vector<float> kernel;
    if (k % 2 == 1 && k <= width && k <= height) {
        const int32_t radius = k / 2;
        kernel.resize(static_cast<size_t>(2 * radius + 1));
        const double norm = 0.3989422804014322 * (1.0 / static_cast<double>(sigma));
        for (int32_t i = -radius; i <= radius; ++i) {
            const float e =
                std::exp(static_cast<float>(-static_cast<int64_t>(i) * i) * 0.5f / (sigma * sigma));
            kernel[radius + i] = static_cast<float>(static_cast<double>(e) * norm);
        }
    }
    const size_t plane = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
    auto intermediate = std::make_unique_for_overwrite<uint8_t[]>(plane);
    filter_hori(src, intermediate.get(), width, height, k, kernel.data());
    filter_vert(intermediate.get(), dst, width, height, k, kernel.data());
}

void gaussian_blur_3x3(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t src_stride,
                       int32_t dst_stride) {
    if (width < 1 || height < 1) {
        return;
    }
    const size_t w = static_cast<size_t>(width);
    auto tmp = std::make_unique_for_overwrite<uint8_t[]>(w * height);
    for (int32_t y = 0; y < height; ++y) {
        binomial3_row(src + static_cast<std::ptrdiff_t>(y) * src_stride, tmp.get() + y * w, width);
    }
    const auto row = [&](int32_t r) { return tmp.get() + std::clamp(r, 0, height - 1) * w; };
    for (int32_t y = 0; y < height; ++y) {
        binomial3_combine(row(y - 1), row(y), row(y + 1), dst + static_cast<std::ptrdiff_t>(y) * dst_stride,
                          width);
    }
}

void gaussian_blur_5x5(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
    if (width < 1 || height < 1) {
        return;
    }
    const size_t w = static_cast<size_t>(width);
    auto tmp = std::make_unique_for_overwrite<uint8_t[]>(w * height);
    for (int32_t y = 0; y < height; ++y) {
        binomial5_row(src + y * w, tmp.get() + y * w, width);
    }
    const auto row = [&](int32_t r) { return tmp.get() + std::clamp(r, 0, height - 1) * w; };
    for (int32_t y = 0; y < height; ++y) {
        binomial5_combine(row(y - 2), row(y - 1), row(y), row(y + 1), row(y + 2), dst + y * w, width);
    }
}

} // namespace TESSELO
