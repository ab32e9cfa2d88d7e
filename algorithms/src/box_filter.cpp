#include <tesselo/box_filter.h>
#include <tesselo/log.h>

#include "cpu_dispatch.h"
#include "gauss_boxes.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

namespace TESSELO {
namespace {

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

// One pass's kernels: horizontal window sums of a row (prefix: scratch of width + 2 radius + 1 sums) and the
// vertical slide with the conversion to bytes.
struct BoxKernels {
    void (*row_sums)(const uint8_t* s, uint32_t* out, int32_t width, int32_t radius, uint32_t* prefix);
    void (*slide_and_store)(const uint32_t* entering, const uint32_t* leaving, uint32_t* columns,
                            uint8_t* out, int32_t width, uint32_t area);
};

void slide_and_store_scalar(const uint32_t* entering, const uint32_t* leaving, uint32_t* columns,
                            uint8_t* out, int32_t width, uint32_t area) {
    slide_columns(entering, leaving, columns, width);
    store_means(columns, out, width, area);
}

const BoxKernels kScalarBoxKernels = {
    [](const uint8_t* s, uint32_t* out, int32_t width, int32_t radius, uint32_t*) {
        row_window_sums(s, out, width, radius);
    },
    slide_and_store_scalar,
};

#if defined(__x86_64__)

// Window sums as differences of prefix sums over the row padded with its end samples: the same exact
// integers as the running sum (the prefix may wrap modulo 2^32, the differences cannot), eight at a time.
TESSELO_AVX2 void row_sums_avx2(const uint8_t* s, uint32_t* out, int32_t width, int32_t radius,
                                uint32_t* prefix) {
    const int32_t padded = width + 2 * radius;
    const auto sample = [&](int32_t i) { return s[std::clamp(i - radius, 0, width - 1)]; };
    prefix[0] = 0;
    int32_t i = 0;
    const __m256i last_of_low = _mm256_set1_epi32(3);
    const __m256i last = _mm256_set1_epi32(7);
    // The vector loop reads the row directly; the padding on either side is summed one sample at a time.
    for (; i < radius; ++i) {
        prefix[i + 1] = prefix[i] + sample(i);
    }
    __m256i carry = _mm256_set1_epi32(static_cast<int32_t>(prefix[i]));
    for (; i + 8 <= radius + width; i += 8) {
        __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i - radius)));
        v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
        v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
        const __m256i low_total = _mm256_permutevar8x32_epi32(v, last_of_low);
        v = _mm256_add_epi32(v, _mm256_blend_epi32(_mm256_setzero_si256(), low_total, 0xF0));
        v = _mm256_add_epi32(v, carry);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix + i + 1), v);
        carry = _mm256_permutevar8x32_epi32(v, last);
    }
    for (; i < padded; ++i) {
        prefix[i + 1] = prefix[i] + sample(i);
    }
    const int32_t side = 2 * radius + 1;
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i ahead = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + x + side));
        const __m256i behind = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_sub_epi32(ahead, behind));
    }
    for (; x < width; ++x) {
        out[x] = prefix[x + side] - prefix[x];
    }
}

// The slide and the rounded conversion of whole groups of 8; sums must stay below 2^31 (checked by the
// caller) so that the signed conversion equals the unsigned one. The columns left over go the scalar way.
TESSELO_AVX2 void slide_and_store_avx2(const uint32_t* entering, const uint32_t* leaving, uint32_t* columns,
                                       uint8_t* out, int32_t width, uint32_t area) {
    const float inverse = 1.0f / static_cast<float>(area);
    const __m256 inverse8 = _mm256_set1_ps(inverse);
    const __m256 half = _mm256_set1_ps(0.5f);
    const int32_t grouped = width / 8 * 8;
    for (int32_t x = 0; x < grouped; x += 8) {
        const auto at = [x](const uint32_t* p) { return reinterpret_cast<const __m256i*>(p + x); };
        __m256i sum = _mm256_add_epi32(_mm256_loadu_si256(at(columns)), _mm256_loadu_si256(at(entering)));
        sum = _mm256_sub_epi32(sum, _mm256_loadu_si256(at(leaving)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + x), sum);
        const __m256 mean = _mm256_add_ps(half, _mm256_mul_ps(_mm256_cvtepi32_ps(sum), inverse8));
        const __m256i values = _mm256_cvttps_epi32(mean);
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
    }
    for (int32_t x = grouped; x < width; ++x) {
        columns[x] += entering[x] - leaving[x];
        out[x] = static_cast<uint8_t>(columns[x] / area);
    }
}

[[maybe_unused]] const BoxKernels kAvx2BoxKernels = {row_sums_avx2, slide_and_store_avx2};
#endif

// Windows of side 3 to 15 (radius 1 to 7) have sums below 2^16 (225 x 255), so on AVX2 machines they run in
// 16-bit lanes, sixteen columns per step. The rounded mean of the grouped columns, 0.5 + sum / area in single
// precision truncated, becomes a 16-bit multiply-high and a shift of sum + (area - 1) / 2; the divider of
// each area is chosen, and checked against the float form for every possible sum, at compile time.
constexpr int32_t kNarrowRadius = 7;

struct Divider {
    uint16_t multiplier;
    int32_t shift; // negative: no divider fits
};

constexpr uint8_t float_rounded_mean(uint32_t sum, uint32_t area) {
    const float inverse = 1.0f / static_cast<float>(area);
    return static_cast<uint8_t>(static_cast<int32_t>(0.5f + static_cast<float>(sum) * inverse));
}

constexpr Divider find_divider(uint32_t area) {
    const uint32_t half = (area - 1) / 2;
    int32_t shift = 0;
    while ((uint32_t{2} << shift) <= area) {
        ++shift;
    }
    for (; shift < 16; ++shift) {
        const uint64_t multiplier = ((uint64_t{1} << (16 + shift)) + area - 1) / area;
        if (multiplier > 0xFFFF) {
            break;
        }
        bool exact = true;
        for (uint32_t sum = 0; sum <= 255 * area && exact; ++sum) {
            exact = ((sum + half) * multiplier >> (16 + shift)) == float_rounded_mean(sum, area);
        }
        if (exact) {
            return {static_cast<uint16_t>(multiplier), shift};
        }
    }
    return {0, -1};
}

constexpr uint32_t side_area(int32_t radius) {
    return static_cast<uint32_t>((2 * radius + 1) * (2 * radius + 1));
}

// By radius, 1 to kNarrowRadius.
constexpr Divider kDividers[kNarrowRadius] = {
    find_divider(side_area(1)), find_divider(side_area(2)), find_divider(side_area(3)),
    find_divider(side_area(4)), find_divider(side_area(5)), find_divider(side_area(6)),
    find_divider(side_area(7)),
};

constexpr bool all_dividers_found() {
    for (const Divider& d : kDividers) {
        if (d.shift < 0) {
            return false;
        }
    }
    return true;
}
static_assert(all_dividers_found(), "every narrow window area needs an exact 16-bit divider");
static_assert(side_area(kNarrowRadius) * 255 + side_area(kNarrowRadius) / 2 < 65536);

#if defined(__x86_64__)
TESSELO_AVX2 inline __m256i widened16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Window sums of one row from the row padded with radius copies of its end samples on each side.
TESSELO_AVX2 void narrow_row_sums_avx2(const uint8_t* padded, uint16_t* out, int32_t width, int32_t radius) {
    const int32_t side = 2 * radius + 1;
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* p = padded + x;
        // Two chains of additions, so they overlap.
        __m256i sum = _mm256_add_epi16(widened16(p), widened16(p + 1));
        __m256i odd = widened16(p + 2);
        for (int32_t j = 3; j + 1 < side; j += 2) {
            sum = _mm256_add_epi16(sum, widened16(p + j));
            odd = _mm256_add_epi16(odd, widened16(p + j + 1));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_add_epi16(sum, odd));
    }
    for (; x < width; ++x) {
        uint32_t sum = 0;
        for (int32_t j = 0; j < side; ++j) {
            sum += padded[x + j];
        }
        out[x] = static_cast<uint16_t>(sum);
    }
}

// columns += entering - leaving on sixteen columns (exact modulo 2^16); returns the new sums.
TESSELO_AVX2 inline __m256i slide16(const uint16_t* entering, const uint16_t* leaving, uint16_t* columns) {
    const __m256i sum =
        _mm256_sub_epi16(_mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entering))),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(leaving)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns), sum);
    return sum;
}

TESSELO_AVX2 inline __m256i rounded_means16(__m256i sums, __m256i half, __m256i multiplier, __m128i shift) {
    return _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(sums, half), multiplier), shift);
}

// The vertical slide and the bytes: rounded means for the columns in whole groups of 8, integer quotients
// for the rest.
TESSELO_AVX2 void narrow_slide_and_store_avx2(const uint16_t* entering, const uint16_t* leaving,
                                              uint16_t* columns, uint8_t* out, int32_t width, uint32_t area,
                                              Divider divider) {
    const uint32_t half_area = (area - 1) / 2;
    const __m256i half = _mm256_set1_epi16(static_cast<int16_t>(half_area));
    const __m256i multiplier = _mm256_set1_epi16(static_cast<int16_t>(divider.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(divider.shift);
    const int32_t grouped = width / 8 * 8;
    int32_t x = 0;
    for (; x + 32 <= grouped; x += 32) {
        const __m256i low =
            rounded_means16(slide16(entering + x, leaving + x, columns + x), half, multiplier, shift);
        const __m256i high = rounded_means16(slide16(entering + x + 16, leaving + x + 16, columns + x + 16),
                                             half, multiplier, shift);
        // The pack interleaves 64-bit quarters: quarters 0 2 1 3 restore the column order.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), bytes);
    }
    for (; x + 16 <= grouped; x += 16) {
        const __m256i words =
            rounded_means16(slide16(entering + x, leaving + x, columns + x), half, multiplier, shift);
        const __m128i bytes =
            _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
    }
    for (; x < grouped; ++x) {
        columns[x] = static_cast<uint16_t>(columns[x] + entering[x] - leaving[x]);
        out[x] = static_cast<uint8_t>((columns[x] + half_area) * divider.multiplier >> (16 + divider.shift));
    }
    for (; x < width; ++x) {
        columns[x] = static_cast<uint16_t>(columns[x] + entering[x] - leaving[x]);
        out[x] = static_cast<uint8_t>(columns[x] / area);
    }
}
#endif

const BoxKernels& box_kernels(uint32_t area) {
#if defined(__x86_64__)
    if (use_avx2() && static_cast<uint64_t>(area) * 255 < (uint64_t{1} << 31)) {
        return kAvx2BoxKernels;
    }
#else
    (void)area;
#endif
    return kScalarBoxKernels;
}

// One box pass that runs as a stage of a pipeline: it takes its input one row at a time, top to bottom,
// and hands each output row on as soon as the rows below it that its window needs have arrived. Its state
// is a ring of horizontal window sums (the rows of one vertical window plus the row leaving it) and one row
// of vertical window sums. Chained stages never hold a whole intermediate plane, and an output row is
// handed on only after every input row it depends on was read, so the first input and the last output
// may share a buffer. A window wider or taller than the plane passes rows through unchanged. The last stage
// of a pipeline writes straight into the destination.
class BoxStage {
public:
    using Sink = void (*)(void* context, int32_t y, const uint8_t* row);

    BoxStage(int32_t width, int32_t height, int32_t radius)
        : m_width(width), m_height(height), m_radius(radius) {
        const int64_t side = 2 * static_cast<int64_t>(radius) + 1;
        m_copies = radius < 0 || side > width || side > height;
        if (m_copies) {
            return;
        }
        m_area = static_cast<uint32_t>(side * side);
        m_ring = static_cast<int32_t>(std::min<int64_t>(side + 1, height));
        const size_t w = static_cast<size_t>(width);
#if defined(__x86_64__)
        m_narrow = radius >= 1 && radius <= kNarrowRadius && use_avx2();
#endif
        if (m_narrow) {
            m_divider = kDividers[radius - 1];
            m_sums16 = std::make_unique_for_overwrite<uint16_t[]>(w * m_ring);
            m_columns16 = std::make_unique_for_overwrite<uint16_t[]>(w);
            m_padded = std::make_unique_for_overwrite<uint8_t[]>(w + 2 * static_cast<size_t>(radius));
        } else {
            m_kernels = &box_kernels(m_area);
            m_sums = std::make_unique_for_overwrite<uint32_t[]>(w * m_ring);
            m_columns = std::make_unique_for_overwrite<uint32_t[]>(w);
            m_prefix = std::make_unique_for_overwrite<uint32_t[]>(w + 2 * static_cast<size_t>(radius) + 1);
        }
        m_out = std::make_unique_for_overwrite<uint8_t[]>(w);
    }

    void connect(Sink sink, void* context) {
        m_sink = sink;
        m_context = context;
    }

    // Output rows go to dst's rows (contiguous) instead of the stage's own row; null undoes it.
    void write_into(uint8_t* dst) {
        m_dst = dst;
    }

    void restart() {
        m_received = 0;
        m_emitted = 0;
    }

    void push(const uint8_t* row) {
        const int32_t y = m_received++;
        if (m_copies) {
            m_sink(m_context, y, row);
            return;
        }
        if (m_narrow) {
            narrow_row_sums(row, sums16(y));
        } else {
            m_kernels->row_sums(row, sums(y), m_width, m_radius, m_prefix.get());
        }
        // Output row k needs input rows up to k + radius (the last row stands in below the plane).
        const int32_t ready = m_received == m_height ? m_height : m_received - m_radius;
        while (m_emitted < ready) {
            emit(m_emitted++);
        }
    }

    static void push_to(void* stage, int32_t, const uint8_t* row) {
        static_cast<BoxStage*>(stage)->push(row);
    }

private:
    uint32_t* sums(int32_t y) {
        return m_sums.get() + static_cast<size_t>(y % m_ring) * m_width;
    }
    uint16_t* sums16(int32_t y) {
        return m_sums16.get() + static_cast<size_t>(y % m_ring) * m_width;
    }

    void narrow_row_sums(const uint8_t* row, uint16_t* out) {
#if defined(__x86_64__)
        uint8_t* padded = m_padded.get();
        std::memset(padded, row[0], static_cast<size_t>(m_radius));
        std::memcpy(padded + m_radius, row, static_cast<size_t>(m_width));
        std::memset(padded + m_radius + m_width, row[m_width - 1], static_cast<size_t>(m_radius));
        narrow_row_sums_avx2(padded, out, m_width, m_radius);
#else
        (void)row;
        (void)out;
#endif
    }

    void emit(int32_t y) {
        uint8_t* out = m_dst != nullptr ? m_dst + static_cast<size_t>(y) * m_width : m_out.get();
        if (m_narrow) {
            emit_narrow(y, out);
        } else {
            uint32_t* columns = m_columns.get();
            if (y == 0) {
                start_columns(sums(0), columns, m_width, m_radius);
                for (int32_t r = 1; r <= m_radius; ++r) {
                    add_row(sums(r), columns, m_width);
                }
                store_means(columns, out, m_width, m_area);
            } else {
                const int32_t entering = std::min(y + m_radius, m_height - 1);
                const int32_t leaving = std::max(y - m_radius - 1, 0);
                m_kernels->slide_and_store(sums(entering), sums(leaving), columns, out, m_width, m_area);
            }
        }
        m_sink(m_context, y, out);
    }

    void emit_narrow(int32_t y, uint8_t* out) {
#if defined(__x86_64__)
        uint16_t* columns = m_columns16.get();
        if (y == 0) {
            // Radius + 1 copies of row 0 and rows 1 to radius: the first window with its top clamped. It goes
            // through the slide with one row both entering and leaving, which adds nothing.
            const uint16_t* first = sums16(0);
            for (int32_t x = 0; x < m_width; ++x) {
                columns[x] = static_cast<uint16_t>((m_radius + 1) * first[x]);
            }
            for (int32_t r = 1; r <= m_radius; ++r) {
                const uint16_t* row = sums16(r);
                for (int32_t x = 0; x < m_width; ++x) {
                    columns[x] = static_cast<uint16_t>(columns[x] + row[x]);
                }
            }
            narrow_slide_and_store_avx2(first, first, columns, out, m_width, m_area, m_divider);
        } else {
            const int32_t entering = std::min(y + m_radius, m_height - 1);
            const int32_t leaving = std::max(y - m_radius - 1, 0);
            narrow_slide_and_store_avx2(sums16(entering), sums16(leaving), columns, out, m_width, m_area,
                                        m_divider);
        }
#else
        (void)y;
        (void)out;
#endif
    }

    int32_t m_width;
    int32_t m_height;
    int32_t m_radius;
    bool m_copies{false};
    bool m_narrow{false};
    uint32_t m_area{1};
    Divider m_divider{0, 0};
    const BoxKernels* m_kernels{nullptr};
    int32_t m_ring{1};
    int32_t m_received{0};
    int32_t m_emitted{0};
    std::unique_ptr<uint32_t[]> m_sums;
    std::unique_ptr<uint32_t[]> m_columns;
    std::unique_ptr<uint32_t[]> m_prefix;
    std::unique_ptr<uint16_t[]> m_sums16;
    std::unique_ptr<uint16_t[]> m_columns16;
    std::unique_ptr<uint8_t[]> m_padded;
    std::unique_ptr<uint8_t[]> m_out;
    uint8_t* m_dst{nullptr};
    Sink m_sink{nullptr};
    void* m_context{nullptr};
};

// Box passes chained from a source plane into a destination plane (the two may be one buffer).
class BoxPipeline {
public:
    BoxPipeline(int32_t width, int32_t height, std::initializer_list<int32_t> radii)
        : m_width(width), m_height(height) {
        m_stages.reserve(radii.size());
        for (const int32_t radius : radii) {
            m_stages.emplace_back(width, height, radius);
        }
        for (size_t i = 0; i + 1 < m_stages.size(); ++i) {
            m_stages[i].connect(BoxStage::push_to, &m_stages[i + 1]);
        }
        m_stages.back().connect(store_row, this);
    }

    void run(const uint8_t* src, uint8_t* dst) {
        m_dst = dst;
        for (BoxStage& stage : m_stages) {
            stage.restart();
        }
        m_stages.back().write_into(dst);
        for (int32_t y = 0; y < m_height; ++y) {
            m_stages.front().push(src + static_cast<size_t>(y) * m_width);
        }
    }

private:
    static void store_row(void* pipeline, int32_t y, const uint8_t* row) {
        auto* self = static_cast<BoxPipeline*>(pipeline);
        uint8_t* out = self->m_dst + static_cast<size_t>(y) * self->m_width;
        if (out != row) {
            std::memcpy(out, row, static_cast<size_t>(self->m_width));
        }
    }

    int32_t m_width;
    int32_t m_height;
    std::vector<BoxStage> m_stages;
    uint8_t* m_dst{nullptr};
};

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
    BoxPipeline pipeline(width, height, {radius});
    pipeline.run(src, dst);
}

int32_t gaussian_blur_fast(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, float sigma) {
    if (width < 1 || height < 1) {
        return 0;
    }
    try {
        // Three passes, each size used as a radius; every buffer exists before the first pixel is read.
        const std::vector<int32_t> sizes = three_boxes(sigma);
        BoxPipeline pipeline(width, height, {sizes[0], sizes[1], sizes[2]});
        pipeline.run(src, dst);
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
        for (auto& channel : channels) {
            channel = std::make_unique_for_overwrite<uint8_t[]>(plane);
        }
        BoxPipeline pipeline(width, height, {sizes[0], sizes[1], sizes[2]});
        for (int32_t c = 0; c < 3; ++c) {
            uint8_t* channel = channels[c].get();
            for (size_t i = 0; i < plane; ++i) {
                channel[i] = src[4 * i + c];
            }
            pipeline.run(channel, channel);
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
