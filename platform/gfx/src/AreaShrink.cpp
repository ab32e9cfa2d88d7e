#include "AreaShrink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx::codec {

namespace {

// Where one target pixel lies along an axis: source pixels `first` to `last` (inclusive), all counted
// whole but the two at the ends, counted for the part the target pixel covers.
struct Footprint {
    int first{0};
    int last{0};
    float firstWeight{1};
    float lastWeight{1};
};

std::vector<Footprint> footprints(int sourceLength, int targetLength) {
    std::vector<Footprint> result(static_cast<std::size_t>(targetLength));
    const double step = double(sourceLength) / targetLength;
    for (int t = 0; t < targetLength; ++t) {
        const double from = t * step;
        const double to = t + 1 == targetLength ? sourceLength : (t + 1) * step;
        Footprint& f = result[std::size_t(t)];
        f.first = std::min(int(from), sourceLength - 1);
        f.last = std::clamp(int(std::ceil(to)) - 1, f.first, sourceLength - 1);
        if (f.first == f.last) {
            f.firstWeight = f.lastWeight = float(to - from);
        } else {
            f.firstWeight = float(f.first + 1 - from);
            f.lastWeight = float(to - f.last);
        }
    }
    return result;
}

float weightAt(const Footprint& f, int i) {
    return i == f.first ? f.firstWeight : i == f.last ? f.lastWeight : 1.0f;
}

} // namespace

bool shrinkArea(int width, int height, int targetWidth, int targetHeight,
                const std::function<bool(int, std::span<std::uint8_t>)>& row,
                std::span<std::uint8_t> pixels) {
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 || targetWidth > width ||
        targetHeight > height || pixels.size() != std::size_t(targetWidth) * std::size_t(targetHeight) * 4)
        return false;
    const std::vector<Footprint> columns = footprints(width, targetWidth);
    const std::vector<Footprint> rows = footprints(height, targetHeight);
    const float area = float(double(width) / targetWidth * (double(height) / targetHeight));

    std::vector<std::uint8_t> source(std::size_t(width) * 4);
    // The current source row reduced across: one sum of weighted channels per target column.
    std::vector<float> across(std::size_t(targetWidth) * 4);
    std::vector<float> sum(across.size());
    int read = -1;
    for (int ty = 0; ty < targetHeight; ++ty) {
        const Footprint& down = rows[std::size_t(ty)];
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int y = down.first; y <= down.last; ++y) {
            // Source rows come in order, each once; the row shared by two target rows is kept.
            if (y > read) {
                if (!row(y, source))
                    return false;
                read = y;
                for (int tx = 0; tx < targetWidth; ++tx) {
                    const Footprint& f = columns[std::size_t(tx)];
                    // The two end pixels carry their weights, the ones between count whole; summed in
                    // the same order as a weight per pixel would, so the result is the same.
                    const std::uint8_t* p = source.data() + std::size_t(f.first) * 4;
                    float* out = across.data() + std::size_t(tx) * 4;
#if defined(__SSE2__)
                    // The four channels side by side in one register: each lane adds in the same order
                    // and with the same roundings as the plain loop below.
                    const __m128i zero = _mm_setzero_si128();
                    const auto load = [&](const std::uint8_t* pixel) {
                        std::int32_t bytes;
                        std::memcpy(&bytes, pixel, 4);
                        const __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero);
                        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(wide, zero));
                    };
                    __m128 channels = _mm_mul_ps(_mm_set1_ps(f.firstWeight), load(p));
                    if (f.last > f.first) {
                        for (int x = f.first + 1; x < f.last; ++x) {
                            p += 4;
                            channels = _mm_add_ps(channels, load(p));
                        }
                        p += 4;
                        channels = _mm_add_ps(channels, _mm_mul_ps(_mm_set1_ps(f.lastWeight), load(p)));
                    }
                    _mm_storeu_ps(out, channels);
#else
                    float b = f.firstWeight * p[0], g = f.firstWeight * p[1], r = f.firstWeight * p[2],
                          a = f.firstWeight * p[3];
                    if (f.last > f.first) {
                        for (int x = f.first + 1; x < f.last; ++x) {
                            p += 4;
                            b += p[0];
                            g += p[1];
                            r += p[2];
                            a += p[3];
                        }
                        p += 4;
                        b += f.lastWeight * p[0];
                        g += f.lastWeight * p[1];
                        r += f.lastWeight * p[2];
                        a += f.lastWeight * p[3];
                    }
                    out[0] = b;
                    out[1] = g;
                    out[2] = r;
                    out[3] = a;
#endif
                }
            }
            const float w = weightAt(down, y);
            for (std::size_t i = 0; i < sum.size(); ++i)
                sum[i] += w * across[i];
        }
        std::uint8_t* out = pixels.data() + std::size_t(ty) * targetWidth * 4;
        for (std::size_t i = 0; i < sum.size(); ++i)
            out[i] = std::uint8_t(std::min(255.0f, sum[i] / area + 0.5f));
    }
    return true;
}

} // namespace gfx::codec
