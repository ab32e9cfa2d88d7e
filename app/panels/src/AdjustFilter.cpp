#include <panels/AdjustFilter.h>

#include "FilterTone.h"

#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>
#include <gfx/PixelKernel.h>

#include <array>
#include <cmath>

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
    return std::clamp(luminance(r, g, b), 0.0f, 1.0f);
}

// Steps 1 to 10 on one pixel.
void tone(const Steps& s, float& r, float& g, float& b, float vignetteFactor) {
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

    if (s.turnsHue) {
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

    auto toned = gfx::PixelKernel::applyRows(
        input, [&](int y, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
            for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
                const int x = int(i / 4);
                float r = in[i] / 255.0f, g = in[i + 1] / 255.0f, b = in[i + 2] / 255.0f;
                const float vignette =
                    steps.vignette != 0
                        ? 1 - kVignette * steps.vignette *
                                  smoothstep(kVignetteStart, 1.0f, centreDistance(x, y, width, height))
                        : 1.0f;
                tone(steps, r, g, b, vignette);
                if (grainInFirstPass != 0) {
                    const float n = grainInFirstPass * positionNoise(x, y, kGrainSalt);
                    r += n;
                    g += n;
                    b += n;
                }
                out[i] = toByte(r);
                out[i + 1] = toByte(g);
                out[i + 2] = toByte(b);
                out[i + 3] = in[i + 3];
            }
        });
    if (!sharpens || !toned)
        return toned;

    // Unsharp mask over the toned picture, then the grain.
    auto blurred = gfx::GaussianBlur::apply(*toned, kSharpenRadius);
    if (!blurred)
        return toned;
    auto straightBlur = blurred->converted(gfx::Image::Format::RGBA8);
    const gfx::Image& blur = *straightBlur;
    const float amount = kSharpen * steps.sharpen;
    const float grain = kGrain * steps.grain;
    return gfx::PixelKernel::applyRows(
        *toned, [&](int y, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
            const std::uint8_t* soft = blur.row(y);
            for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
                const float n = grain != 0 ? grain * positionNoise(int(i / 4), y, kGrainSalt) : 0.0f;
                for (std::size_t c = 0; c < 3; ++c) {
                    const float v = in[i + c] / 255.0f;
                    out[i + c] = toByte(v + amount * (v - soft[i + c] / 255.0f) + n);
                }
                out[i + 3] = in[i + 3];
            }
        });
}

} // namespace panels
