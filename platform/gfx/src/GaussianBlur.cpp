#include "GaussianBlur.h"
#include <gfx/CpuFeatures.h>
#include <gfx/RowThreads.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace gfx::blur {

namespace {

// Mean of n values by a 24-bit fixed-point reciprocal, rounding to nearest (exact for n·c). The sum of
// n bytes times the reciprocal, plus the rounding half, stays below 2^32 while n < 65,793: 32-bit
// products there (which vectorise), 64-bit ones beyond.
struct Divider {
    explicit Divider(int n) : reciprocal(std::uint32_t(((1u << 24) + n / 2) / unsigned(n))) {}
    std::uint8_t operator()(std::uint32_t sum) const {
        return std::uint8_t(
            std::min<std::uint64_t>(255, (std::uint64_t(sum) * reciprocal + (1u << 23)) >> 24));
    }
    std::uint8_t narrow(std::uint32_t sum) const {
        return std::uint8_t((sum * reciprocal + (1u << 23)) >> 24);
    }
    static constexpr int kNarrowLimit = 65536;
    std::uint32_t reciprocal;
};

// One box pass along a row: out[i] = mean of in[i - left ... i + right], border pixels repeated.
// `padded` has room for the row and n more pixels. A fixed channel count keeps the running sums in
// registers; 0 takes `runtimeChannels` (at most 4).
template <int Channels>
void boxRow(const std::uint8_t* src, std::uint8_t* dst, int width, int runtimeChannels, int left, int right,
            std::uint8_t* padded) {
    const int channels = Channels > 0 ? Channels : runtimeChannels;
    const int n = left + right + 1;
    const Divider divide(n);
    // The row with its border pixels repeated `left` times before and `right` + 1 times after.
    std::uint8_t* p = padded;
    for (int i = 0; i < left; ++i, p += channels)
        std::copy_n(src, channels, p);
    p = std::copy_n(src, std::size_t(width) * channels, p);
    const std::uint8_t* last = src + std::size_t(width - 1) * channels;
    for (int i = 0; i <= right; ++i, p += channels)
        std::copy_n(last, channels, p);
    std::uint32_t sums[4] = {0, 0, 0, 0};
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < channels; ++c)
            sums[c] += padded[std::size_t(k) * channels + c];
    const std::uint8_t* add = padded + std::size_t(n) * channels;
    const std::uint8_t* sub = padded;
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < channels; ++c) {
            dst[c] = divide(sums[c]);
            sums[c] += add[c] - sub[c];
        }
        dst += channels;
        add += channels;
        sub += channels;
    }
}

// How far the three box passes reach from a pixel, and one more: pixels farther than this from
// every non-zero pixel stay zero, and a part of a row or column that starts that far out repeats a
// zero at its ends, as the whole one has zeros there, so blurring only such parts gives the same bytes.
int reach(const int (&passes)[3][2]) {
    int total = 1;
    for (const auto& pass : passes)
        total += pass[0] + pass[1];
    return total;
}

// Calls `part(first, last)` for the stretches [first, last] of `count` items that lie within `reach`
// of an inked item (closer stretches merged), clipped to the items. `nextInked(i)` is the first inked
// item from i on, `nextBlank(i)` the first item from i on that is not (`count` when there is none).
template <typename NextInked, typename NextBlank, typename Part>
void forEachInkedRun(int count, int reach, const NextInked& nextInked, const NextBlank& nextBlank,
                     const Part& part) {
    int start = -1, end = -1;
    for (int i = nextInked(0); i < count; i = nextInked(i)) {
        if (start >= 0 && i - end > 2 * reach) {
            part(std::max(0, start - reach), std::min(count - 1, end + reach));
            start = -1;
        }
        if (start < 0)
            start = i;
        i = nextBlank(i);
        end = i - 1;
        if (i >= count)
            break;
    }
    if (start >= 0)
        part(std::max(0, start - reach), std::min(count - 1, end + reach));
}

// The same with a test of one item.
template <typename NonZero, typename Part>
void forEachInkedStretch(int count, int reach, const NonZero& nonZero, const Part& part) {
    forEachInkedRun(
        count, reach,
        [&](int i) {
            while (i < count && !nonZero(i))
                ++i;
            return i;
        },
        [&](int i) {
            while (i < count && nonZero(i))
                ++i;
            return i;
        },
        part);
}

// The first byte from `i` on that is non-zero (`Zero` false) or zero (`Zero` true), `count` when none,
// eight bytes at a time.
template <bool Zero> int nextByte(const std::uint8_t* p, int i, int count) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        for (; i + 8 <= count; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // A zero byte's high bit is set (exactly for the lowest such byte), or any non-zero bit.
            const std::uint64_t found = Zero ? (word - ones) & ~word & highs : word;
            if (found)
                return i + std::countr_zero(found) / 8;
        }
    }
    for (; i < count; ++i)
        if ((p[i] == 0) == Zero)
            return i;
    return count;
}

// The three box passes along rows, row by row (rows are independent): `in` may be `out`. Only the
// stretches near non-zero pixels are blurred (a shadow's picture is mostly empty); the rest is zero.
template <int Channels>
void boxRows(const std::uint8_t* in, std::uint8_t* out, int width, int height, int channels,
             const int (&passes)[3][2]) {
    const std::size_t rowBytes = std::size_t(width) * channels;
    int widest = 0;
    for (const auto& pass : passes)
        widest = std::max(widest, pass[0] + pass[1] + 1);
    const int near = reach(passes);
    forEachRowRange(height, [&](int y0, int y1) {
        const auto padded =
            std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(width + widest) * channels);
        const auto first = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes);
        const auto second = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* src = in + rowBytes * y;
            std::uint8_t* dst = out + rowBytes * y;
            const auto pixelInked = [&](int x) {
                const std::uint8_t* p = src + std::size_t(x) * channels;
                for (int c = 0; c < channels; ++c)
                    if (p[c])
                        return true;
                return false;
            };
            int done = 0;
            const auto blurStretch = [&](int a, int b) {
                std::fill(dst + std::size_t(done) * channels, dst + std::size_t(a) * channels, 0);
                const std::size_t offset = std::size_t(a) * channels;
                const int length = b - a + 1;
                boxRow<Channels>(src + offset, first.get(), length, channels, passes[0][0], passes[0][1],
                                 padded.get());
                boxRow<Channels>(first.get(), second.get(), length, channels, passes[1][0], passes[1][1],
                                 padded.get());
                boxRow<Channels>(second.get(), dst + offset, length, channels, passes[2][0], passes[2][1],
                                 padded.get());
                done = b + 1;
            };
            if (channels == 1)
                forEachInkedRun(
                    width, near, [&](int i) { return nextByte<false>(src, i, width); },
                    [&](int i) { return nextByte<true>(src, i, width); }, blurStretch);
            else
                forEachInkedStretch(width, near, pixelInked, blurStretch);
            std::fill(dst + std::size_t(done) * channels, dst + rowBytes, 0);
        }
    });
}

// One box pass along the columns of a strip of `length` bytes per row, walking rows so memory is
// read in order.
[[gnu::always_inline]] inline void boxColumnStripWith(const std::uint8_t* in, std::size_t inStride,
                                                      std::uint8_t* __restrict out, std::size_t outStride,
                                                      int length, int height, int left, int right,
                                                      std::uint32_t* __restrict sums) {
    const int n = left + right + 1;
    const Divider divide(n);
    auto row = [&](int y) { return in + inStride * std::size_t(std::clamp(y, 0, height - 1)); };
    std::fill_n(sums, length, 0u);
    for (int k = -left; k <= right; ++k) {
        const std::uint8_t* r = row(k);
        for (int i = 0; i < length; ++i)
            sums[i] += r[i];
    }
    const bool narrow = n < Divider::kNarrowLimit;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* __restrict dst = out + outStride * std::size_t(y);
        const std::uint8_t* __restrict add = row(y + right + 1);
        const std::uint8_t* __restrict sub = row(y - left);
        if (narrow) {
            for (int i = 0; i < length; ++i) {
                dst[i] = divide.narrow(sums[i]);
                sums[i] += std::uint32_t(add[i]) - std::uint32_t(sub[i]);
            }
        } else {
            for (int i = 0; i < length; ++i) {
                dst[i] = divide(sums[i]);
                sums[i] += std::uint32_t(add[i]) - std::uint32_t(sub[i]);
            }
        }
    }
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void boxColumnStripAvx2(const std::uint8_t* in, std::size_t inStride,
                                                std::uint8_t* out, std::size_t outStride, int length,
                                                int height, int left, int right, std::uint32_t* sums) {
    boxColumnStripWith(in, inStride, out, outStride, length, height, left, right, sums);
}
#endif

void boxColumnStrip(const std::uint8_t* in, std::size_t inStride, std::uint8_t* out, std::size_t outStride,
                    int length, int height, int left, int right, std::uint32_t* sums) {
#if defined(__x86_64__)
    if (cpu::hasAvx2())
        return boxColumnStripAvx2(in, inStride, out, outStride, length, height, left, right, sums);
#endif
    boxColumnStripWith(in, inStride, out, outStride, length, height, left, right, sums);
}

// The three box passes along columns, each strip of columns through all three in turn (columns are
// independent), only over the stretches of rows near non-zero ones (the rest is zero). `in` and `out`
// must differ.
void boxColumns(const std::uint8_t* in, std::uint8_t* out, int width, int height, int channels,
                const int (&passes)[3][2]) {
    const int rowLength = width * channels;
    const std::size_t rowBytes = std::size_t(rowLength);
    const int near = reach(passes);
    // Narrow enough that an empty middle is skipped beside inked edges, wide enough to vectorise.
    constexpr int kStrip = 64;
    forEachRowRange(
        rowLength,
        [&](int c0, int c1) {
            const std::size_t widest = std::size_t(std::min(kStrip, c1 - c0));
            const auto sums = std::make_unique_for_overwrite<std::uint32_t[]>(widest);
            const auto first = std::make_unique_for_overwrite<std::uint8_t[]>(widest * height);
            const auto second = std::make_unique_for_overwrite<std::uint8_t[]>(widest * height);
            for (int s0 = c0; s0 < c1; s0 += kStrip) {
                const int length = std::min(kStrip, c1 - s0);
                const std::size_t strip = std::size_t(length);
                const auto rowInked = [&](int y) {
                    const std::uint8_t* p = in + rowBytes * std::size_t(y) + s0;
                    return std::any_of(p, p + length, [](std::uint8_t v) { return v != 0; });
                };
                int done = 0;
                forEachInkedStretch(height, near, rowInked, [&](int a, int b) {
                    for (int y = done; y < a; ++y)
                        std::fill_n(out + rowBytes * std::size_t(y) + s0, length, 0);
                    const int rows = b - a + 1;
                    boxColumnStrip(in + rowBytes * std::size_t(a) + s0, rowBytes, first.get(), strip, length,
                                   rows, passes[0][0], passes[0][1], sums.get());
                    boxColumnStrip(first.get(), strip, second.get(), strip, length, rows, passes[1][0],
                                   passes[1][1], sums.get());
                    boxColumnStrip(second.get(), strip, out + rowBytes * std::size_t(a) + s0, rowBytes,
                                   length, rows, passes[2][0], passes[2][1], sums.get());
                    done = b + 1;
                });
                for (int y = done; y < height; ++y)
                    std::fill_n(out + rowBytes * std::size_t(y) + s0, length, 0);
            }
        },
        256);
}

// The kernel sampled at whole pixels, in fixed point: weights of 14 bits summing to exactly 1 << 14
// (the centre takes the remainder, so a constant image stays constant), rows filtered along x kept
// with 8 fractional bits, so the result is within a hair of the exact sums before rounding.
constexpr int kWeightBits = 14;
constexpr int kRowFractionBits = 8;

std::vector<std::uint32_t> sampledWeights(double sigma, int radius) {
    std::vector<double> kernel(std::size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += kernel[std::size_t(k + radius)] = std::exp(-(k * k) / (2 * sigma * sigma));
    std::vector<std::uint32_t> weights(kernel.size());
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < kernel.size(); ++k)
        if (int(k) != radius)
            sum += weights[k] = std::uint32_t(std::lround(kernel[k] / total * (1 << kWeightBits)));
    weights[std::size_t(radius)] = (1u << kWeightBits) - sum;
    return weights;
}

// The weights fold in pairs: the kernel is symmetric (w[k] = w[2r − k], the same doubles rounded
// the same way), so each pair of taps is added before one multiply; the integer sums are exactly the
// unfolded ones. `folded[k]` is w[k] for k < r and `centre` is w[r].

// The sampled kernels have radius ceil(3σ) ≤ 6 (σ < 2); a fixed radius unrolls the taps.
constexpr int kMaxSampledRadius = 6;

// One row along x: `padded` holds the row with its border pixel repeated `radius` times on each
// side; `out` gets each sum with kRowFractionBits fractional bits.
template <int radius>
[[gnu::always_inline]] inline void
filterAlongXWith(const std::uint8_t* __restrict padded, std::uint16_t* __restrict out, std::size_t rowBytes,
                 int channels, const std::uint32_t* folded, std::uint32_t centre) {
    constexpr int shift = kWeightBits - kRowFractionBits;
    std::uint32_t w[radius];
    std::size_t near[radius], far[radius];
    for (int k = 0; k < radius; ++k) {
        w[k] = folded[k];
        near[k] = std::size_t(k) * channels;
        far[k] = std::size_t(2 * radius - k) * channels;
    }
    const std::uint8_t* mid = padded + std::size_t(radius) * channels;
    for (std::size_t i = 0; i < rowBytes; ++i) {
        std::uint32_t acc = centre * mid[i];
        for (int k = 0; k < radius; ++k)
            acc += w[k] * std::uint32_t(padded[i + near[k]] + padded[i + far[k]]);
        out[i] = std::uint16_t((acc + (1u << (shift - 1))) >> shift);
    }
}

[[gnu::always_inline]] inline void filterAlongXAnyRadius(const std::uint8_t* padded, std::uint16_t* out,
                                                         std::size_t rowBytes, int channels, int radius,
                                                         const std::uint32_t* folded, std::uint32_t centre) {
    switch (radius) {
    case 1:
        return filterAlongXWith<1>(padded, out, rowBytes, channels, folded, centre);
    case 2:
        return filterAlongXWith<2>(padded, out, rowBytes, channels, folded, centre);
    case 3:
        return filterAlongXWith<3>(padded, out, rowBytes, channels, folded, centre);
    case 4:
        return filterAlongXWith<4>(padded, out, rowBytes, channels, folded, centre);
    case 5:
        return filterAlongXWith<5>(padded, out, rowBytes, channels, folded, centre);
    default:
        return filterAlongXWith<kMaxSampledRadius>(padded, out, rowBytes, channels, folded, centre);
    }
}

// One output row: the 2r + 1 filtered rows around it (`rows[k]`, top to bottom) summed down.
template <int radius>
[[gnu::always_inline]] inline void sumDownWith(const std::uint16_t* const* rows, std::uint8_t* __restrict out,
                                               std::size_t rowBytes, const std::uint32_t* folded,
                                               std::uint32_t centre) {
    constexpr int shift = kWeightBits + kRowFractionBits;
    std::uint32_t w[radius];
    const std::uint16_t* __restrict near[radius];
    const std::uint16_t* __restrict far[radius];
    for (int k = 0; k < radius; ++k) {
        w[k] = folded[k];
        near[k] = rows[k];
        far[k] = rows[2 * radius - k];
    }
    const std::uint16_t* __restrict mid = rows[radius];
    for (std::size_t i = 0; i < rowBytes; ++i) {
        std::uint32_t acc = centre * mid[i];
        for (int k = 0; k < radius; ++k)
            acc += w[k] * std::uint32_t(near[k][i] + far[k][i]);
        out[i] = std::uint8_t(std::min<std::uint32_t>(255, (acc + (1u << (shift - 1))) >> shift));
    }
}

[[gnu::always_inline]] inline void sumDownAnyRadius(const std::uint16_t* const* rows, std::uint8_t* out,
                                                    std::size_t rowBytes, int radius,
                                                    const std::uint32_t* folded, std::uint32_t centre) {
    switch (radius) {
    case 1:
        return sumDownWith<1>(rows, out, rowBytes, folded, centre);
    case 2:
        return sumDownWith<2>(rows, out, rowBytes, folded, centre);
    case 3:
        return sumDownWith<3>(rows, out, rowBytes, folded, centre);
    case 4:
        return sumDownWith<4>(rows, out, rowBytes, folded, centre);
    case 5:
        return sumDownWith<5>(rows, out, rowBytes, folded, centre);
    default:
        return sumDownWith<kMaxSampledRadius>(rows, out, rowBytes, folded, centre);
    }
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void filterAlongXAvx2(const std::uint8_t* padded, std::uint16_t* out,
                                              std::size_t rowBytes, int channels, int radius,
                                              const std::uint32_t* folded, std::uint32_t centre) {
    filterAlongXAnyRadius(padded, out, rowBytes, channels, radius, folded, centre);
}
[[gnu::target("avx2")]] void sumDownAvx2(const std::uint16_t* const* rows, std::uint8_t* out,
                                         std::size_t rowBytes, int radius, const std::uint32_t* folded,
                                         std::uint32_t centre) {
    sumDownAnyRadius(rows, out, rowBytes, radius, folded, centre);
}
#endif

void filterAlongX(const std::uint8_t* padded, std::uint16_t* out, std::size_t rowBytes, int channels,
                  int radius, const std::uint32_t* folded, std::uint32_t centre) {
#if defined(__x86_64__)
    if (cpu::hasAvx2())
        return filterAlongXAvx2(padded, out, rowBytes, channels, radius, folded, centre);
#endif
    filterAlongXAnyRadius(padded, out, rowBytes, channels, radius, folded, centre);
}

void sumDown(const std::uint16_t* const* rows, std::uint8_t* out, std::size_t rowBytes, int radius,
             const std::uint32_t* folded, std::uint32_t centre) {
#if defined(__x86_64__)
    if (cpu::hasAvx2())
        return sumDownAvx2(rows, out, rowBytes, radius, folded, centre);
#endif
    sumDownAnyRadius(rows, out, rowBytes, radius, folded, centre);
}

// Reads `in`, writes `out` (not the same buffer): each thread filters the source rows its output
// rows need along x into a ring of 2r + 1 rows, then sums the ring down each column.
void sampledGaussian(const std::uint8_t* in, std::uint8_t* out, int width, int height, int channels,
                     double sigma) {
    const int radius = std::clamp(int(std::ceil(sigma * 3)), 1, kMaxSampledRadius);
    const int taps = 2 * radius + 1;
    const auto weights = sampledWeights(sigma, radius);
    const std::uint32_t centre = weights[std::size_t(radius)];
    const std::uint32_t* folded = weights.data();
    const std::size_t rowBytes = std::size_t(width) * channels;
    forEachRowRange(height, [&](int y0, int y1) {
        // The row with its border pixel repeated `radius` times on each side.
        const auto padded =
            std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes + 2 * std::size_t(radius) * channels);
        const auto ring = std::make_unique_for_overwrite<std::uint16_t[]>(std::size_t(taps) * rowBytes);
        std::vector<const std::uint16_t*> window(static_cast<std::size_t>(taps));
        // Ring slot of unclamped source row j (j ≥ −radius).
        auto slot = [&](int j) { return ring.get() + std::size_t((j + radius) % taps) * rowBytes; };
        auto filterRow = [&](int j) {
            const std::uint8_t* src = in + rowBytes * std::size_t(std::clamp(j, 0, height - 1));
            std::uint8_t* p = padded.get();
            for (int i = 0; i < radius; ++i) {
                std::copy_n(src, channels, p + std::size_t(i) * channels);
                std::copy_n(src + rowBytes - channels, channels,
                            p + rowBytes + std::size_t(radius + i) * channels);
            }
            std::copy_n(src, rowBytes, p + std::size_t(radius) * channels);
            filterAlongX(p, slot(j), rowBytes, channels, radius, folded, centre);
        };
        for (int j = y0 - radius; j < y0 + radius; ++j)
            filterRow(j);
        for (int y = y0; y < y1; ++y) {
            filterRow(y + radius);
            for (int k = 0; k < taps; ++k)
                window[std::size_t(k)] = slot(y - radius + k);
            sumDown(window.data(), out + rowBytes * y, rowBytes, radius, folded, centre);
        }
    });
}

} // namespace

void gaussian(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, int width, int height,
              int channels, double sigma) {
    if (width <= 0 || height <= 0)
        return;
    if (!(sigma > 0)) {
        if (in.data() != out.data())
            std::copy_n(in.data(), out.size(), out.data());
        return;
    }
    if (sigma < 2) {
        if (in.data() != out.data()) {
            sampledGaussian(in.data(), out.data(), width, height, channels, sigma);
            return;
        }
        const auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(in.size());
        std::copy_n(in.data(), in.size(), copy.get());
        sampledGaussian(copy.get(), out.data(), width, height, channels, sigma);
        return;
    }
    // Three centred boxes of odd widths wl and wl + 2, as many of each as makes the summed
    // variance closest to σ² (Kovesi, "Fast almost-Gaussian filtering").
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const int m = int(std::lround((12 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4)));
    int passes[3][2];
    for (int k = 0; k < 3; ++k) {
        const int half = (k < m ? wl : wu) / 2;
        passes[k][0] = passes[k][1] = half;
    }
    // The row passes go into one scratch picture, the column passes from it into the output.
    const auto temp = std::make_unique_for_overwrite<std::uint8_t[]>(out.size());
    switch (channels) {
    case 1:
        boxRows<1>(in.data(), temp.get(), width, height, channels, passes);
        break;
    case 4:
        boxRows<4>(in.data(), temp.get(), width, height, channels, passes);
        break;
    default:
        boxRows<0>(in.data(), temp.get(), width, height, channels, passes);
        break;
    }
    boxColumns(temp.get(), out.data(), width, height, channels, passes);
}

void gaussian(std::span<std::uint8_t> pixels, int width, int height, int channels, double sigma) {
    gaussian(pixels, pixels, width, height, channels, sigma);
}

} // namespace gfx::blur
