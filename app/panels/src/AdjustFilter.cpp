#include <panels/AdjustFilter.h>

#include "FilterTone.h"

#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>
#include <gfx/PixelKernel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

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
template <bool turnsHue> void tone(const Steps& s, float& r, float& g, float& b, float vignetteFactor) {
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

// Distance of the pixel centre from the image centre, 1 at the corners.
float centreDistance(int x, int y, float width, float height) {
    const float dx = ((float(x) + 0.5f) / width - 0.5f) * 2;
    const float dy = ((float(y) + 0.5f) / height - 0.5f) * 2;
    return std::sqrt((dx * dx + dy * dy) * 0.5f);
}

} // namespace

std::shared_ptr<gfx::Image> AdjustFilter::outputImage(const gfx::Image& input) const {
    const Steps steps(adjust);
    const bool sharpens = steps.sharpen != 0;
    const float width = float(input.pixelWidth());
    const float height = float(input.pixelHeight());
    const float grainInFirstPass = sharpens ? 0.0f : kGrain * steps.grain;

    // Each row goes through planes of floats, one step at a time over the whole row, so that the
    // compiler can run the tone steps on several pixels at once; the arithmetic per pixel is the
    // same as one pixel at a time.
    auto toned = gfx::PixelKernel::applyRows(input, [&](int y, std::span<const std::uint8_t> in,
                                                        std::span<std::uint8_t> out) {
        const std::size_t count = in.size() / 4;
        const auto planes = std::make_unique_for_overwrite<float[]>(count * 5);
        float* __restrict red = planes.get();
        float* __restrict green = red + count;
        float* __restrict blue = green + count;
        float* __restrict vignette = blue + count;
        float* __restrict noise = vignette + count;
        for (std::size_t x = 0; x < count; ++x) {
            red[x] = in[4 * x] / 255.0f;
            green[x] = in[4 * x + 1] / 255.0f;
            blue[x] = in[4 * x + 2] / 255.0f;
        }
        for (std::size_t x = 0; x < count; ++x)
            vignette[x] = steps.vignette != 0 ? 1 - kVignette * steps.vignette *
                                                        smoothstep(kVignetteStart, 1.0f,
                                                                   centreDistance(int(x), y, width, height))
                                              : 1.0f;
        for (std::size_t x = 0; x < count; ++x)
            noise[x] = grainInFirstPass != 0 ? grainInFirstPass * positionNoise(int(x), y, kGrainSalt) : 0.0f;
        auto toneRow = [&]<bool turnsHue>() {
            const Steps local = steps;
            for (std::size_t x = 0; x < count; ++x) {
                float r = red[x], g = green[x], b = blue[x];
                tone<turnsHue>(local, r, g, b, vignette[x]);
                red[x] = r + noise[x];
                green[x] = g + noise[x];
                blue[x] = b + noise[x];
            }
        };
        if (steps.turnsHue)
            toneRow.template operator()<true>();
        else
            toneRow.template operator()<false>();
        for (std::size_t x = 0; x < count; ++x) {
            out[4 * x] = toByte(red[x]);
            out[4 * x + 1] = toByte(green[x]);
            out[4 * x + 2] = toByte(blue[x]);
            out[4 * x + 3] = in[4 * x + 3];
        }
    });
    if (!sharpens || !toned)
        return toned;

    // Unsharp mask over the toned picture, then the grain. The blur is of the premultiplied picture
    // (transparent pixels lend it no colour); it is read back straight, rounded to nearest.
    auto blurred = gfx::GaussianBlur::apply(*toned, kSharpenRadius);
    if (!blurred || blurred->format() != gfx::Image::Format::BGRA8Premultiplied)
        return toned;
    const gfx::Image& blur = *blurred;
    const float amount = kSharpen * steps.sharpen;
    const float grain = kGrain * steps.grain;
    const auto& straight = unpremultiplied();
    return gfx::PixelKernel::applyRows(
        *toned, [&](int y, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
            const std::uint8_t* soft = blur.row(y);
            const std::size_t count = in.size() / 4;
            // Planes of the sharp and the soft colour, as in the first pass.
            const auto planes = std::make_unique_for_overwrite<float[]>(count * 7);
            float* __restrict sharp = planes.get();
            float* __restrict smooth = sharp + 3 * count;
            float* __restrict noise = smooth + 3 * count;
            for (std::size_t x = 0; x < count; ++x) {
                const std::uint8_t* divided = straight.data() + std::size_t(soft[4 * x + 3]) * 256;
                for (std::size_t c = 0; c < 3; ++c) {
                    sharp[c * count + x] = in[4 * x + c] / 255.0f;
                    smooth[c * count + x] = float(divided[soft[4 * x + 2 - c]]) / 255.0f;
                }
            }
            for (std::size_t x = 0; x < count; ++x)
                noise[x] = grain != 0 ? grain * positionNoise(int(x), y, kGrainSalt) : 0.0f;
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
        });
}

} // namespace panels
