/*
 * Computes square-window means in two passes of running sums, horizontal then vertical. The
 * constructor allocates the work buffers when the window fits in the plane; without them apply
 * just copies. Otherwise apply fills the whole row-sum plane block by block, primes one running
 * sum per column, then alternates between emitting a scaled row and sliding the columns down. The
 * source is fully read before the first output row is written, which is what lets both be the same
 * plane.
 */
#include "box_filter_float.h"

#include "cpu_dispatch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace TESSELO {
namespace {

// Rows are summed eight at a time: the block is transposed so that the running sums of its eight rows sit
// side by side in one vector and the chain of additions along the row is shared.
constexpr int32_t kLanes = 8;

// Sample x of row k sits at lanes[x * kLanes + k], and its window sum at the same index in the
// second half, so the buffer needs 2 * width * kLanes floats.
TESSELO_MULTI_TARGET
void row_sums_block(const float* __restrict src, float* __restrict dst, float* __restrict lanes,
                    int32_t width, int32_t rows, int32_t radius) {
    for (int32_t k = 0; k < rows; ++k) {
        const float* s = src + static_cast<size_t>(k) * width;
        for (int32_t x = 0; x < width; ++x) {
            lanes[x * kLanes + k] = s[x];
        }
    }
    // The last block may be short: height 20 gives 8, 8 and 4 rows. Zeroed spare lanes keep the
    // fixed eight-lane loops from reading stale values.
    for (int32_t k = rows; k < kLanes; ++k) {
        for (int32_t x = 0; x < width; ++x) {
            lanes[x * kLanes + k] = 0.0f;
        }
    }
    float sum[kLanes];
    const float copies = static_cast<float>(radius);
    for (int32_t k = 0; k < kLanes; ++k) {
        sum[k] = lanes[k] * copies;
    }
    // For radius 2 and samples a, b, c the start is 2a + (a + b + c). Index radius must lie inside
    // the row, which the constructor's size test ensures.
    for (int32_t i = 0; i <= radius; ++i) {
        for (int32_t k = 0; k < kLanes; ++k) {
            sum[k] += lanes[i * kLanes + k];
        }
    }
    // The sums go to the second half of the lane buffer, transposed the same way.
    float* out = lanes + static_cast<size_t>(width) * kLanes;
    for (int32_t k = 0; k < kLanes; ++k) {
        out[k] = sum[k];
    }
    // With width 5 and radius 1, x = 4 adds sample 4 again (5 clamped) and drops sample 2, leaving
    // 3, 4, 4.
    for (int32_t x = 1; x < width; ++x) {
        const float* enter = lanes + std::min(x + radius, width - 1) * kLanes;
        const float* leave = lanes + std::max(x - radius - 1, 0) * kLanes;
        float* o = out + x * kLanes;
        for (int32_t k = 0; k < kLanes; ++k) {
            sum[k] += enter[k];
            sum[k] -= leave[k];
            o[k] = sum[k];
        }
    }
    for (int32_t k = 0; k < rows; ++k) {
        float* d = dst + static_cast<size_t>(k) * width;
        for (int32_t x = 0; x < width; ++x) {
            d[x] = out[x * kLanes + k];
        }
    }
}

TESSELO_MULTI_TARGET
void start_columns(const float* __restrict first_row, float* __restrict columns, int32_t width,
                   float copies) {
    for (int32_t x = 0; x < width; ++x) {
        columns[x] = first_row[x] * copies;
    }
}

TESSELO_MULTI_TARGET
void add_row(const float* __restrict row, float* __restrict columns, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        columns[x] += row[x];
    }
}

// The output is taken before the update, so columns must already hold the sums for the current row
// and leaves holding those for the next.
TESSELO_MULTI_TARGET
void emit_and_slide(float* __restrict columns, const float* __restrict enter, const float* __restrict leave,
                    float* __restrict out, int32_t width, float scale) {
    for (int32_t x = 0; x < width; ++x) {
        out[x] = columns[x] * scale;
        columns[x] += enter[x];
        columns[x] -= leave[x];
    }
}

} // namespace

BoxFilterFloat::BoxFilterFloat(int32_t width, int32_t height, int32_t radius)
    : m_width(width), m_height(height), m_radius(radius) {
    const int64_t side = 2 * static_cast<int64_t>(radius) + 1;
    // Buffers left null are the signal for apply to copy. The extra row holds the column sums.
    if (width >= side && height >= side) {
        m_row_sums = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(width) * (height + 1));
        m_lanes = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(width) * kLanes * 2);
    }
}

void BoxFilterFloat::apply(const float* src, float* dst) {
    const size_t w = static_cast<size_t>(m_width);
    if (!m_row_sums) {
        if (src != dst) {
            std::memmove(dst, src, w * m_height * sizeof(float));
        }
        return;
    }
    for (int32_t y = 0; y < m_height; y += kLanes) {
        row_sums_block(src + y * w, m_row_sums.get() + y * w, m_lanes.get(), m_width,
                       std::min(kLanes, m_height - y), m_radius);
    }
    // The running column sums live in the spare row at the end of the row-sum plane.
    float* columns = m_row_sums.get() + w * m_height;
    // Clamping repeats the edge rows and also keeps the spare row from being picked as input.
    const auto row = [&](int32_t r) { return m_row_sums.get() + std::clamp(r, 0, m_height - 1) * w; };
    start_columns(row(0), columns, m_width, static_cast<float>(m_radius));
    for (int32_t i = 0; i <= m_radius; ++i) {
        add_row(row(i), columns, m_width);
    }
    const int32_t side = 2 * m_radius + 1;
    const float scale = 1.0f / static_cast<float>(side * side);
    for (int32_t y = 0; y < m_height; ++y) {
        emit_and_slide(columns, row(y + 1 + m_radius), row(y - m_radius), dst + y * w, m_width, scale);
    }
}

} // namespace TESSELO
