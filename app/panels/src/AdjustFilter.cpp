#include <panels/AdjustFilter.h>

#include "FilterTone.h"

#include <gfx/CpuFeatures.h>
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>
#include <gfx/RowThreads.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

namespace panels {

namespace {

constexpr float kWarmth = 0.1f;
constexpr float kFade = 0.3f;
constexpr float kTone = 0.4f;
constexpr float kTint = 0.5f;
constexpr float kVignette = 0.8f;
constexpr float kVignetteStart = 0.4f;
constexpr float kSharpen = 2.0f;
constexpr double kSharpenRadius = 1.0;
constexpr float kGrain = 2.0f;
constexpr std::uint32_t kGrainSalt = 1;

using Matrix3 = std::array<std::array<double, 3>, 3>;

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

Matrix3 inverse(const Matrix3& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    return r;
}

// The hue turn as one RGB matrix: to YIQ, turn (I, Q) by θ, back with the exact inverse, so θ = 0
// gives the identity.
std::array<float, 9> hueMatrix(double theta) {
    const Matrix3 toYIQ{{{0.299, 0.587, 0.114}, {0.596, -0.274, -0.322}, {0.211, -0.523, 0.312}}};
    const double c = std::cos(theta), s = std::sin(theta);
    const Matrix3 turn{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    const Matrix3 m = multiply(inverse(toYIQ), multiply(turn, toYIQ));
    std::array<float, 9> out{};
    for (int i = 0; i < 9; ++i)
        out[i] = float(m[i / 3][i % 3]);
    return out;
}

// The adjustment's numbers as the pixel loop reads them.
struct Steps {
    float brightness, contrast, warmth, saturation, fade, highlights, shadows;
    std::array<float, 4> shadowsTint, highlightsTint;
    bool turnsHue;
    std::array<float, 9> hue;
    float vignette, sharpen, grain;

    explicit Steps(const AdjustParams& a)
        : brightness(float(a.brightness)), contrast(float(a.contrast)), warmth(float(a.warmth)),
          saturation(float(a.saturation)), fade(float(a.fade)), highlights(float(a.highlights)),
          shadows(float(a.shadows)), shadowsTint(a.shadowsTint.components()),
          highlightsTint(a.highlightsTint.components()), turnsHue(a.hue != 0), hue(hueMatrix(a.hue)),
          vignette(float(a.vignette)), sharpen(float(a.sharpen)), grain(float(a.grain)) {}
};

float clampedLuminance(float r, float g, float b) {
    return clamp01(luminance(r, g, b));
}

// Steps 1 to 10 on one pixel (the hue turn only when `turnsHue`, which is s.turnsHue).
template <bool turnsHue>
[[gnu::always_inline]] inline void tone(const Steps& s, float& r, float& g, float& b, float vignetteFactor) {
    r += s.brightness;
    g += s.brightness;
    b += s.brightness;

    r = (r - 0.5f) * s.contrast + 0.5f;
    g = (g - 0.5f) * s.contrast + 0.5f;
    b = (b - 0.5f) * s.contrast + 0.5f;

    r += kWarmth * s.warmth;
    b -= kWarmth * s.warmth;

    float l = luminance(r, g, b);
    r = l + (r - l) * s.saturation;
    g = l + (g - l) * s.saturation;
    b = l + (b - l) * s.saturation;

    const float lift = kFade * s.fade;
    r = r * (1 - lift) + lift;
    g = g * (1 - lift) + lift;
    b = b * (1 - lift) + lift;

    l = clampedLuminance(r, g, b);
    const float highlight = kTone * (s.highlights - 1) * smoothstep(0.5f, 1.0f, l);
    r += highlight;
    g += highlight;
    b += highlight;
    l = clampedLuminance(r, g, b);
    const float shadow = kTone * (s.shadows - 1) * (1 - smoothstep(0.0f, 0.5f, l));
    r += shadow;
    g += shadow;
    b += shadow;

    l = clampedLuminance(r, g, b);
    const float dark = s.shadowsTint[3] * kTint * (1 - l);
    r += (s.shadowsTint[0] - r) * dark;
    g += (s.shadowsTint[1] - g) * dark;
    b += (s.shadowsTint[2] - b) * dark;
    l = clampedLuminance(r, g, b);
    const float bright = s.highlightsTint[3] * kTint * l;
    r += (s.highlightsTint[0] - r) * bright;
    g += (s.highlightsTint[1] - g) * bright;
    b += (s.highlightsTint[2] - b) * bright;

    if constexpr (turnsHue) {
        const auto& m = s.hue;
        const float r0 = r, g0 = g, b0 = b;
        r = m[0] * r0 + m[1] * g0 + m[2] * b0;
        g = m[3] * r0 + m[4] * g0 + m[5] * b0;
        b = m[6] * r0 + m[7] * g0 + m[8] * b0;
    }

    r *= vignetteFactor;
    g *= vignetteFactor;
    b *= vignetteFactor;
}

// round(colour × 255 / alpha), at most 255, for every alpha (row) and premultiplied colour byte
// (column); row 0 (alpha 0) is all 0. How premultiplied pixels read back straight.
const std::array<std::uint8_t, 256 * 256>& unpremultiplied() {
    static const auto table = [] {
        std::array<std::uint8_t, 256 * 256> values{};
        for (unsigned alpha = 1; alpha < 256; ++alpha)
            for (unsigned colour = 0; colour < 256; ++colour)
                values[alpha * 256 + colour] =
                    std::uint8_t(std::min(255u, (colour * 255 + alpha / 2) / alpha));
        return values;
    }();
    return table;
}

// Squared distance along one axis of pixel centre i from the image centre, the image's half
// extent being 1.
float axisDistance2(int i, float extent) {
    const float d = ((float(i) + 0.5f) / extent - 0.5f) * 2;
    return d * d;
}

// What the rows of one call share.
struct Rows {
    const Steps& steps;
    // The vignette's squared distances along x, per column.
    std::vector<float> columnDistance2;
    float height;
    // The grain added in the tone pass (none when the sharpen follows: it adds the grain itself).
    float grain;
};

// Planes of floats for one row, reused from row to row of a range.
struct Planes {
    explicit Planes(std::size_t count, int planes)
        : values(std::make_unique_for_overwrite<float[]>(count * planes)) {}
    std::unique_ptr<float[]> values;
};

template <bool turnsHue>
[[gnu::always_inline]] inline void toneAll(const Steps& steps, float* __restrict red, float* __restrict green,
                                           float* __restrict blue, const float* __restrict vignette,
                                           std::size_t count) {
    const Steps local = steps;
    for (std::size_t x = 0; x < count; ++x)
        tone<turnsHue>(local, red[x], green[x], blue[x], vignette[x]);
}

// Steps 1 to 10 (and the grain when no sharpen follows) on one row of straight RGBA8, written into
// `out`, and premultiplied BGRA into `premultiplied` when given (what the sharpen's blur reads).
// Each row goes through planes of floats, one step at a time over the whole row, so that the
// compiler runs the tone steps on several pixels at once; the arithmetic per pixel is the same as
// one pixel at a time.
[[gnu::always_inline]] inline void toneRowWith(const Rows& rows, int y, const std::uint8_t* in,
                                               std::uint8_t* out, std::uint8_t* premultiplied,
                                               std::size_t count, float* planes) {
    const Steps& steps = rows.steps;
    float* __restrict red = planes;
    float* __restrict green = red + count;
    float* __restrict blue = green + count;
    float* __restrict vignette = blue + count;
    for (std::size_t x = 0; x < count; ++x) {
        red[x] = in[4 * x] / 255.0f;
        green[x] = in[4 * x + 1] / 255.0f;
        blue[x] = in[4 * x + 2] / 255.0f;
    }
    if (steps.vignette != 0) {
        const float* __restrict dx2 = rows.columnDistance2.data();
        const float dy2 = axisDistance2(y, rows.height);
        const float strength = kVignette * steps.vignette;
        for (std::size_t x = 0; x < count; ++x)
            vignette[x] = 1 - strength * smoothstep(kVignetteStart, 1.0f, std::sqrt((dx2[x] + dy2) * 0.5f));
    } else {
        std::fill_n(vignette, count, 1.0f);
    }
    if (steps.turnsHue)
        toneAll<true>(steps, red, green, blue, vignette, count);
    else
        toneAll<false>(steps, red, green, blue, vignette, count);
    if (rows.grain != 0) {
        for (std::size_t x = 0; x < count; ++x) {
            const float n = rows.grain * positionNoise(int(x), y, kGrainSalt);
            red[x] += n;
            green[x] += n;
            blue[x] += n;
        }
    }
    for (std::size_t x = 0; x < count; ++x) {
        out[4 * x] = toByte(red[x]);
        out[4 * x + 1] = toByte(green[x]);
        out[4 * x + 2] = toByte(blue[x]);
        out[4 * x + 3] = in[4 * x + 3];
    }
    if (premultiplied) {
        // Rounded to nearest, as the image conversion does.
        for (std::size_t x = 0; x < count; ++x) {
            const unsigned a = out[4 * x + 3];
            premultiplied[4 * x] = std::uint8_t((out[4 * x + 2] * a + 127) / 255);
            premultiplied[4 * x + 1] = std::uint8_t((out[4 * x + 1] * a + 127) / 255);
            premultiplied[4 * x + 2] = std::uint8_t((out[4 * x] * a + 127) / 255);
            premultiplied[4 * x + 3] = std::uint8_t(a);
        }
    }
}

// Step 11 and the grain on one row: `in` the toned straight row, `soft` its blur (premultiplied
// BGRA), read back straight through `straight`.
[[gnu::always_inline]] inline void sharpenRowWith(int y, const std::uint8_t* in, const std::uint8_t* soft,
                                                  std::uint8_t* out, std::size_t count, float amount,
                                                  float grain, const std::uint8_t* straight, float* planes) {
    float* __restrict sharp = planes;
    float* __restrict smooth = sharp + 3 * count;
    float* __restrict noise = smooth + 3 * count;
    for (std::size_t x = 0; x < count; ++x) {
        const std::uint8_t* divided = straight + std::size_t(soft[4 * x + 3]) * 256;
        for (std::size_t c = 0; c < 3; ++c) {
            sharp[c * count + x] = in[4 * x + c] / 255.0f;
            smooth[c * count + x] = float(divided[soft[4 * x + 2 - c]]) / 255.0f;
        }
    }
    if (grain != 0) {
        for (std::size_t x = 0; x < count; ++x)
            noise[x] = grain * positionNoise(int(x), y, kGrainSalt);
    } else {
        std::fill_n(noise, count, 0.0f);
    }
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t x = 0; x < count; ++x) {
            const float v = sharp[c * count + x];
            sharp[c * count + x] = v + amount * (v - smooth[c * count + x]) + noise[x];
        }
    for (std::size_t x = 0; x < count; ++x) {
        for (std::size_t c = 0; c < 3; ++c)
            out[4 * x + c] = toByte(sharp[c * count + x]);
        out[4 * x + 3] = in[4 * x + 3];
    }
}

// Each row loop in a plain build and one for processors with AVX2 (same arithmetic, wider steps).
#if defined(__x86_64__)
[[gnu::target("avx2")]] void toneRowAvx2(const Rows& rows, int y, const std::uint8_t* in, std::uint8_t* out,
                                         std::uint8_t* premultiplied, std::size_t count, float* planes) {
    toneRowWith(rows, y, in, out, premultiplied, count, planes);
}
[[gnu::target("avx2")]] void sharpenRowAvx2(int y, const std::uint8_t* in, const std::uint8_t* soft,
                                            std::uint8_t* out, std::size_t count, float amount, float grain,
                                            const std::uint8_t* straight, float* planes) {
    sharpenRowWith(y, in, soft, out, count, amount, grain, straight, planes);
}
#endif

void toneRow(const Rows& rows, int y, const std::uint8_t* in, std::uint8_t* out, std::uint8_t* premultiplied,
             std::size_t count, float* planes) {
#if defined(__x86_64__)
    if (gfx::cpu::hasAvx2())
        return toneRowAvx2(rows, y, in, out, premultiplied, count, planes);
#endif
    toneRowWith(rows, y, in, out, premultiplied, count, planes);
}

void sharpenRow(int y, const std::uint8_t* in, const std::uint8_t* soft, std::uint8_t* out, std::size_t count,
                float amount, float grain, const std::uint8_t* straight, float* planes) {
#if defined(__x86_64__)
    if (gfx::cpu::hasAvx2())
        return sharpenRowAvx2(y, in, soft, out, count, amount, grain, straight, planes);
#endif
    sharpenRowWith(y, in, soft, out, count, amount, grain, straight, planes);
}

} // namespace

std::shared_ptr<gfx::Image> AdjustFilter::outputImage(const gfx::Image& input) const {
    const Steps steps(adjust);
    const bool sharpens = steps.sharpen != 0;
    auto source = input.format() == gfx::Image::Format::RGBA8
                      ? input.withScale(1, gfx::Image::Orientation::Up)
                      : input.converted(gfx::Image::Format::RGBA8);
    if (!source)
        return nullptr;
    const int width = source->pixelWidth();
    const int height = source->pixelHeight();
    const std::size_t count = std::size_t(width);
    const std::size_t rowBytes = count * 4;
    Rows rows{steps, std::vector<float>(count), float(height), sharpens ? 0.0f : kGrain * steps.grain};
    for (int x = 0; x < width; ++x)
        rows.columnDistance2[std::size_t(x)] = axisDistance2(x, float(width));

    // The tone pass; when the sharpen follows, it also writes the premultiplied copy the blur reads,
    // saving a conversion pass.
    std::shared_ptr<gfx::Image> premultiplied;
    auto tonePass = [&](std::span<std::uint8_t> toned, std::span<std::uint8_t> forBlur) {
        gfx::forEachRowRange(height, [&](int y0, int y1) {
            Planes planes(count, 4);
            for (int y = y0; y < y1; ++y)
                toneRow(rows, y, source->row(y), toned.data() + rowBytes * y,
                        forBlur.empty() ? nullptr : forBlur.data() + rowBytes * y, count,
                        planes.values.get());
        });
    };
    auto toned =
        gfx::Image::fromWriter(gfx::Image::Format::RGBA8, width, height, [&](std::span<std::uint8_t> out) {
            if (!sharpens) {
                tonePass(out, {});
                return;
            }
            premultiplied =
                gfx::Image::fromWriter(gfx::Image::Format::BGRA8Premultiplied, width, height,
                                       [&](std::span<std::uint8_t> forBlur) { tonePass(out, forBlur); });
        });
    if (!toned)
        return nullptr;
    if (!sharpens || !premultiplied)
        return toned->withScale(input.scale(), input.orientation());

    // Unsharp mask over the toned picture, then the grain. The blur is of the premultiplied picture
    // (transparent pixels lend it no colour); it is read back straight, rounded to nearest.
    auto blurred = gfx::GaussianBlur::apply(*premultiplied, kSharpenRadius);
    premultiplied.reset();
    if (!blurred || blurred->format() != gfx::Image::Format::BGRA8Premultiplied)
        return toned->withScale(input.scale(), input.orientation());
    const float amount = kSharpen * steps.sharpen;
    const float grain = kGrain * steps.grain;
    const std::uint8_t* straight = unpremultiplied().data();
    auto sharpened =
        gfx::Image::fromWriter(gfx::Image::Format::RGBA8, width, height, [&](std::span<std::uint8_t> out) {
            gfx::forEachRowRange(height, [&](int y0, int y1) {
                Planes planes(count, 7);
                for (int y = y0; y < y1; ++y)
                    sharpenRow(y, toned->row(y), blurred->row(y), out.data() + rowBytes * y, count, amount,
                               grain, straight, planes.values.get());
            });
        });
    return sharpened ? sharpened->withScale(input.scale(), input.orientation()) : nullptr;
}

} // namespace panels
