#include <tesselo/box_filter.h>
#include <tesselo/log.h>

#include "cpu_dispatch.h"
#include "gauss_boxes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace TESSELO {
namespace {

// Running sums of one box pass: a plane of horizontal window sums (filled from the whole source before any
// output is written, which is what lets source and destination be one buffer) and one row of vertical
// window sums. Reused by the passes of one blur.
class BoxSums {
public:
    BoxSums(int32_t width, int32_t height) : m_width(width), m_height(height) {}

    // Allocated on the first pass that needs them: a pass whose window exceeds the plane only copies.
    void reserve() {
        if (!m_rows) {
            m_rows = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(m_width) * m_height);
            m_columns = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(m_width));
        }
    }
    uint32_t* row(int32_t y) { return m_rows.get() + static_cast<size_t>(y) * m_width; }
    uint32_t* columns() { return m_columns.get(); }

private:
    int32_t m_width;
    int32_t m_height;
    std::unique_ptr<uint32_t[]> m_rows;
    std::unique_ptr<uint32_t[]> m_columns;
};

// Window sums along one row, the samples beyond either end replaced by the end sample.
TESSELO_MULTI_TARGET
void row_window_sums(const uint8_t* __restrict s, uint32_t* __restrict out, int32_t width, int32_t radius) {
    uint32_t sum = static_cast<uint32_t>(radius) * s[0];
    for (int32_t x = 0; x <= radius; ++x) {
        sum += s[x];
    }
    out[0] = sum;
    for (int32_t x = 1; x <= radius; ++x) {
        sum += static_cast<uint32_t>(s[x + radius]) - s[0];
        out[x] = sum;
    }
    for (int32_t x = radius + 1; x < width - radius; ++x) {
        sum += static_cast<uint32_t>(s[x + radius]) - s[x - radius - 1];
        out[x] = sum;
    }
    for (int32_t x = std::max(width - radius, radius + 1); x < width; ++x) {
        sum += static_cast<uint32_t>(s[width - 1]) - s[x - radius - 1];
        out[x] = sum;
    }
}

TESSELO_MULTI_TARGET
void start_columns(const uint32_t* __restrict first, uint32_t* __restrict columns, int32_t width,
                   int32_t radius) {
    for (int32_t x = 0; x < width; ++x) {
        columns[x] = static_cast<uint32_t>(radius + 1) * first[x];
    }
}

TESSELO_MULTI_TARGET
void add_row(const uint32_t* __restrict row, uint32_t* __restrict columns, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        columns[x] += row[x];
    }
}

TESSELO_MULTI_TARGET
void slide_columns(const uint32_t* __restrict entering, const uint32_t* __restrict leaving,
                   uint32_t* __restrict columns, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        columns[x] += entering[x] - leaving[x];
    }
}

// Window sums to bytes: the columns that fill whole groups of 8 round to nearest in single precision, the
// columns left over take the integer quotient.
TESSELO_MULTI_TARGET
void store_means(const uint32_t* __restrict sums, uint8_t* __restrict out, int32_t width, uint32_t area) {
    const float inverse = 1.0f / static_cast<float>(area);
    const int32_t grouped = width / 8 * 8;
    for (int32_t x = 0; x < grouped; ++x) {
        out[x] = static_cast<uint8_t>(static_cast<int32_t>(0.5f + static_cast<float>(sums[x]) * inverse));
    }
    for (int32_t x = grouped; x < width; ++x) {
        out[x] = static_cast<uint8_t>(sums[x] / area);
    }
}

void box_pass(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius,
              BoxSums& sums) {
    const int64_t side = 2 * static_cast<int64_t>(radius) + 1;
    if (radius < 0 || side > width || side > height) {
        if (src != dst) {
            std::memmove(dst, src, static_cast<size_t>(width) * height);
        }
        return;
    }
    sums.reserve();
    const size_t w = static_cast<size_t>(width);
    for (int32_t y = 0; y < height; ++y) {
        row_window_sums(src + y * w, sums.row(y), width, radius);
    }
    const uint32_t area = static_cast<uint32_t>(side * side);
    uint32_t* columns = sums.columns();
    start_columns(sums.row(0), columns, width, radius);
    for (int32_t y = 1; y <= radius; ++y) {
        add_row(sums.row(y), columns, width);
    }
    store_means(columns, dst, width, area);
    for (int32_t y = 1; y < height; ++y) {
        const int32_t entering = std::min(y + radius, height - 1);
        const int32_t leaving = std::max(y - radius - 1, 0);
        slide_columns(sums.row(entering), sums.row(leaving), columns, width);
        store_means(columns, dst + y * w, width, area);
    }
}

// The largest size that can matter: any box wider than this exceeds every plane and copies it.
constexpr float kLargestBox = 1.0e9f;

int32_t to_size(float value) {
    return static_cast<int32_t>(std::min(value, kLargestBox));
}

// Appends n sizes: m times wl, then wl + 2. m is limited to 0..n (NaN gives 0) before it becomes an integer.
void append_sizes(std::vector<int32_t>& sizes, int32_t n, int32_t wl, float m) {
    const float rounded = std::round(m);
    const int32_t count =
        rounded > 0.0f ? (rounded < static_cast<float>(n) ? static_cast<int32_t>(rounded) : n) : 0;
    for (int32_t i = 0; i < n; ++i) {
        sizes.push_back(i < count ? wl : wl + 2);
    }
}

int32_t lower_odd(float ideal) {
    // NaN (a NaN sigma) becomes the largest size too.
    const int32_t wl = ideal < kLargestBox ? to_size(std::floor(ideal)) : to_size(kLargestBox);
    return wl % 2 == 0 ? wl - 1 : wl;
}

// The three sizes of the single-plane blur, with n = 3 folded into the constants.
std::vector<int32_t> three_boxes(float sigma) {
    const float sigma2 = sigma * sigma;
    const int32_t wl = lower_odd(std::sqrt(4.0f * sigma2 + 1.0f));
    const float wlf = static_cast<float>(wl);
    const float m = (12.0f * sigma2 - 3.0f * wlf * wlf - 12.0f * wlf - 9.0f) / (-4.0f * wlf - 4.0f);
    std::vector<int32_t> sizes;
    append_sizes(sizes, 3, wl, m);
    return sizes;
}

} // namespace

void boxes_for_gauss(std::vector<int32_t>& sizes, float sigma, int32_t n) {
    sizes.clear();
    if (n < 1) {
        return;
    }
    const float nf = static_cast<float>(n);
    const float twelve_sigma2 = 12.0f * (sigma * sigma);
    const int32_t wl = lower_odd(std::sqrt(twelve_sigma2 / nf + 1.0f));
    const float wlf = static_cast<float>(wl);
    const float m = (twelve_sigma2 - nf * wlf * wlf - 4.0f * nf * wlf - 3.0f * nf) / (-4.0f * wlf - 4.0f);
    append_sizes(sizes, n, wl, m);
}

void filter_box(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t radius) {
    if (width < 1 || height < 1) {
        return;
    }
    BoxSums sums(width, height);
    box_pass(src, dst, width, height, radius, sums);
}

int32_t gaussian_blur_fast(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, float sigma) {
    if (width < 1 || height < 1) {
        return 0;
    }
    try {
        const std::vector<int32_t> sizes = three_boxes(sigma);
        const size_t plane = static_cast<size_t>(width) * height;
        auto intermediate = std::make_unique_for_overwrite<uint8_t[]>(plane);
        BoxSums sums(width, height);
        box_pass(src, dst, width, height, sizes[0], sums);
        box_pass(dst, intermediate.get(), width, height, sizes[1], sums);
        box_pass(intermediate.get(), dst, width, height, sizes[2], sums);
    } catch (const std::bad_alloc&) {
        log_print("gaussian_blur_fast memory create error!\n");
        return -1;
    }
    return 0;
}

int32_t gaussian_blur_c4(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, float sigma) {
    if (width < 1 || height < 1) {
        return 0;
    }
    try {
        std::vector<int32_t> sizes;
        boxes_for_gauss(sizes, sigma, 3);
        const size_t plane = static_cast<size_t>(width) * height;
        std::unique_ptr<uint8_t[]> channels[3];
        for (int32_t c = 0; c < 3; ++c) {
            channels[c] = std::make_unique_for_overwrite<uint8_t[]>(plane);
            for (size_t i = 0; i < plane; ++i) {
                channels[c][i] = src[4 * i + c];
            }
        }
        auto scratch = std::make_unique_for_overwrite<uint8_t[]>(plane);
        BoxSums sums(width, height);
        // The destination's first plane-sized bytes serve as the second scratch buffer.
        for (auto& channel : channels) {
            box_pass(channel.get(), dst, width, height, sizes[0], sums);
            box_pass(dst, scratch.get(), width, height, sizes[1], sums);
            box_pass(scratch.get(), channel.get(), width, height, sizes[2], sums);
        }
        std::memcpy(dst, src, 4 * plane);
        for (int32_t c = 0; c < 3; ++c) {
            for (size_t i = 0; i < plane; ++i) {
                dst[4 * i + c] = channels[c][i];
            }
        }
    } catch (const std::bad_alloc&) {
        log_print("gaussian_blur_fast memory create error!\n");
        return -1;
    }
    return 0;
}

} // namespace TESSELO
