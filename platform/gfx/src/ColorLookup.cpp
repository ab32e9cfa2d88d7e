/*
 * Recolours an image through a colour cube stored as a picture, with one d by d tile of red across
 * and green down for each blue level. apply() works out the cube's size from the picture's shape,
 * then tabulates, per channel and byte value, which two entries surround it and how near the upper
 * one is. The row functions need only those tables and the entries' bytes: they blend the eight
 * surrounding entries and mix the result with the input. The AVX2 and scalar rows must keep giving
 * the same bytes, since the processor decides which one runs.
 */
#include <gfx/ColorLookup.h>
#include <gfx/Image.h>
#include <gfx/PixelKernel.h>

#include <gfx/CpuFeatures.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gfx {

namespace {

// For each channel and byte: the offsets of the two table entries around it along that channel's
// axis (entry(r, g, b) is the sum of the three axes' offsets) and the weight of the upper one.
struct AxisSteps {
    std::int32_t low[3][256];
    std::int32_t high[3][256];
    float t[3][256];
};

// One row, a pixel at a time: trilinear over the eight surrounding entries, each weighted by its
// nearness along every axis, then mixed with the input by `mix`.
void lookUpRow(const AxisSteps& steps, const std::uint8_t* entries, float mix, const std::uint8_t* in,
               std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count * 4; i += 4) {
        const int r = in[i], g = in[i + 1], b = in[i + 2];
        const float rt = steps.t[0][r], gt = steps.t[1][g], bt = steps.t[2][b];
        float value[3] = {0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
            // Bit 0 of `corner` picks the upper entry for red, bit 1 for green and bit 2 for blue.
            // Corner 5 therefore weighs rt * (1 - gt) * bt, and the eight weights add up to 1
            // apart from rounding.
            const float weight =
                (corner & 1 ? rt : 1 - rt) * (corner & 2 ? gt : 1 - gt) * (corner & 4 ? bt : 1 - bt);
            const std::uint8_t* e = entries + (corner & 1 ? steps.high[0][r] : steps.low[0][r]) +
                                    (corner & 2 ? steps.high[1][g] : steps.low[1][g]) +
                                    (corner & 4 ? steps.high[2][b] : steps.low[2][b]);
            for (int c = 0; c < 3; ++c)
                value[c] += weight * float(e[c]);
        }
        for (int c = 0; c < 3; ++c) {
            // At mix 0 the input comes back; with input 100, table value 200 and mix 0.5 the
            // result is 150.
            const float mixed = in[i + c] + (value[c] - in[i + c]) * mix;
            // Rounds to nearest (the value is not negative after the clamp).
            out[i + c] = std::uint8_t(std::clamp(mixed, 0.0f, 255.0f) + 0.5f);
        }
        out[i + 3] = in[i + 3];
    }
}

#if defined(__x86_64__)
// The same on eight pixels at a time, each lane doing exactly the scalar arithmetic in the same order
// (no fused multiply-adds), so the bytes are the same; the rest of the row goes to lookUpRow.
[[gnu::target("avx2")]] void lookUpRowAvx2(const AxisSteps& steps, const std::uint8_t* entries, float mix,
                                           const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    const __m256i byteMask = _mm256_set1_epi32(0xff);
    const __m256 one = _mm256_set1_ps(1);
    const __m256 mixes = _mm256_set1_ps(mix);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 top = _mm256_set1_ps(255);
    const __m256 half = _mm256_set1_ps(0.5f);
    const int* table = reinterpret_cast<const int*>(entries);
    std::size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
        const __m256i channel[3] = {_mm256_and_si256(pixels, byteMask),
                                    _mm256_and_si256(_mm256_srli_epi32(pixels, 8), byteMask),
                                    _mm256_and_si256(_mm256_srli_epi32(pixels, 16), byteMask)};
        __m256i low[3], high[3];
        __m256 upper[3], lower[3];
        for (int c = 0; c < 3; ++c) {
            low[c] = _mm256_i32gather_epi32(steps.low[c], channel[c], 4);
            high[c] = _mm256_i32gather_epi32(steps.high[c], channel[c], 4);
            upper[c] = _mm256_i32gather_ps(steps.t[c], channel[c], 4);
            lower[c] = _mm256_sub_ps(one, upper[c]);
        }
        __m256 value[3] = {zero, zero, zero};
        for (int corner = 0; corner < 8; ++corner) {
            const __m256 weight = _mm256_mul_ps(
                _mm256_mul_ps(corner & 1 ? upper[0] : lower[0], corner & 2 ? upper[1] : lower[1]),
                corner & 4 ? upper[2] : lower[2]);
            const __m256i offset = _mm256_add_epi32(
                _mm256_add_epi32(corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1]),
                corner & 4 ? high[2] : low[2]);
            // The offsets are already in bytes, hence the scale of 1; each lane fetches the four
            // bytes of one entry, red lowest.
            const __m256i entry = _mm256_i32gather_epi32(table, offset, 1);
            for (int c = 0; c < 3; ++c) {
                const __m256 e =
                    _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(entry, 8 * c), byteMask));
                value[c] = _mm256_add_ps(value[c], _mm256_mul_ps(weight, e));
            }
        }
        // Clears the three low bytes and keeps the input's alpha, so the new channels can be or-ed
        // in.
        __m256i result = _mm256_andnot_si256(
            byteMask, _mm256_andnot_si256(_mm256_slli_epi32(byteMask, 8),
                                          _mm256_andnot_si256(_mm256_slli_epi32(byteMask, 16), pixels)));
        for (int c = 0; c < 3; ++c) {
            const __m256 original = _mm256_cvtepi32_ps(channel[c]);
            const __m256 mixed =
                _mm256_add_ps(original, _mm256_mul_ps(_mm256_sub_ps(value[c], original), mixes));
            const __m256 clamped = _mm256_min_ps(_mm256_max_ps(mixed, zero), top);
            const __m256i byte = _mm256_cvttps_epi32(_mm256_add_ps(clamped, half));
            result = _mm256_or_si256(result, _mm256_slli_epi32(byte, 8 * c));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), result);
    }
    // Takes the up to seven pixels left over: of 21, two blocks cover 16 and 5 go here.
    lookUpRow(steps, entries, mix, in + 4 * x, out + 4 * x, count - x);
}
#endif

} // namespace

std::shared_ptr<Image> ColorLookup::apply(const Image& input, const Image& table, double intensity) {
    const int w = table.pixelWidth();
    const int h = table.pixelHeight();
    int dimension = 0;
    int tilesPerRow = 0;
    if (w == h) {
        // A square table of side w holds d * d * d = w * w entries, so d is the cube root of w *
        // w: 512 by 512 gives 64, in 8 tiles per row.
        dimension = int(std::lround(std::cbrt(double(w) * h)));
        tilesPerRow = dimension > 0 ? w / dimension : 0;
        // Refuses sides that the tiles do not fill exactly and layouts with fewer tiles than blue
        // levels. A side of 100 gives 22, and 4 such tiles cover only 88.
        if (dimension < 2 || tilesPerRow * dimension != w || tilesPerRow * tilesPerRow < dimension)
            return nullptr;
    } else if (h >= 2 && w == h * h) {
        // A strip with all tiles in one row, such as 1024 by 32 for d = 32.
        dimension = h;
        tilesPerRow = dimension;
    } else {
        return nullptr;
    }
    auto lut = table.format() == Image::Format::RGBA8 ? table.withScale(1, Image::Orientation::Up)
                                                      : table.converted(Image::Format::RGBA8);
    // Entries are found by 32-bit byte offsets.
    if (lut->pixels().size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return nullptr;
    const int d = dimension;
    const std::size_t lutRowBytes = std::size_t(lut->pixelWidth()) * 4;
    // Byte offset of the entry (r, g, b) in the table.
    auto entry = [&](int r, int g, int b) {
        // Splits into a red, a green and a blue term that can be added up, which AxisSteps relies
        // on. With d = 64 and 8 tiles per row, blue 9 lies in tile row 1, column 1, both counted
        // from 0.
        return std::size_t((b / tilesPerRow) * d + g) * lutRowBytes +
               std::size_t((b % tilesPerRow) * d + r) * 4;
    };
    auto steps = std::make_unique<AxisSteps>();
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            const float pos = float(v) / 255.0f * float(d - 1);
            // The cap at d - 2 keeps the upper neighbour inside the cube: for d = 64, byte 255
            // gives position 63, entries 62 and 63 and a weight of 1.
            const int lo = std::min(int(pos), d - 2);
            auto offset = [&](int i) {
                return std::int32_t(c == 0 ? entry(i, 0, 0) : c == 1 ? entry(0, i, 0) : entry(0, 0, i));
            };
            steps->low[c][v] = offset(lo);
            steps->high[c][v] = offset(lo + 1);
            steps->t[c][v] = pos - float(lo);
        }
    // Points into `lut`, which must therefore live until the rows are done.
    const std::uint8_t* entries = lut->pixels().data();
    const float mix = float(std::clamp(intensity, 0.0, 1.0));
#if defined(__x86_64__)
    const auto row = cpu::hasAvx2() ? lookUpRowAvx2 : lookUpRow;
#else
    const auto row = lookUpRow;
#endif
    return PixelKernel::applyRows(input,
                                  [&](int, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
                                      row(*steps, entries, mix, in.data(), out.data(), in.size() / 4);
                                  });
}

} // namespace gfx
