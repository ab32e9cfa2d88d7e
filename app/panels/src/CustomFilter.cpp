#include <panels/CustomFilter.h>

#include "FilterTone.h"

#include <core/Logger.h>
#include <gfx/ColorMatrix.h>
#include <gfx/Image.h>
#include <gfx/PixelKernel.h>

#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <set>

namespace panels {

namespace {

using FullLook = std::function<std::shared_ptr<gfx::Image>(const gfx::Image&)>;

// A colour matrix whose three colour rows are all the Rec. 709 luminance.
constexpr std::array<float, 4> kLuminanceRow{0.2126f, 0.7152f, 0.0722f, 0};

// "sepia": the standard sepia matrix.
gfx::ColorMatrix sepiaMatrix() {
    gfx::ColorMatrix m;
    m.red = {0.393f, 0.769f, 0.189f, 0};
    m.green = {0.349f, 0.686f, 0.168f, 0};
    m.blue = {0.272f, 0.534f, 0.131f, 0};
    return m;
}

// "grayscale": every colour channel becomes the luminance.
gfx::ColorMatrix grayscaleMatrix() {
    gfx::ColorMatrix m;
    m.red = m.green = m.blue = kLuminanceRow;
    return m;
}

// "saturation": c' = L + (c − L) × 1.8, as a matrix (L the luminance).
constexpr float kSaturationGain = 1.8f;
gfx::ColorMatrix saturationMatrix() {
    gfx::ColorMatrix m;
    std::array<std::array<float, 4>*, 3> rows{&m.red, &m.green, &m.blue};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            (*rows[c])[k] = (1 - kSaturationGain) * kLuminanceRow[k] + (c == k ? kSaturationGain : 0.0f);
    return m;
}

// "colorTint": c' = c + (T − c) × 0.35 toward a warm amber T.
constexpr std::array<float, 3> kTint{1.0f, 0.62f, 0.31f};
constexpr float kTintAmount = 0.35f;
gfx::ColorMatrix colorTintMatrix() {
    gfx::ColorMatrix m;
    m.red = {1 - kTintAmount, 0, 0, 0};
    m.green = {0, 1 - kTintAmount, 0, 0};
    m.blue = {0, 0, 1 - kTintAmount, 0};
    m.bias = {kTint[0] * kTintAmount, kTint[1] * kTintAmount, kTint[2] * kTintAmount, 0};
    return m;
}

// "monochrome": the luminance L overlaid on a fixed sepia-brown colour t:
// c' = 2 L t when L < 0.5, else 1 − 2 (1 − L)(1 − t). Colours of equal luminance come out alike.
constexpr std::array<float, 3> kMonochrome{0.6f, 0.45f, 0.3f};
std::shared_ptr<gfx::Image> monochrome(const gfx::Image& input) {
    return gfx::PixelKernel::apply(input, [](gfx::PixelKernel::Pixel p, int, int) {
        const float l = luminance(p.r, p.g, p.b);
        auto overlay = [l](float t) { return l < 0.5f ? 2 * l * t : 1 - 2 * (1 - l) * (1 - t); };
        return gfx::PixelKernel::Pixel{overlay(kMonochrome[0]), overlay(kMonochrome[1]),
                                       overlay(kMonochrome[2]), p.a};
    });
}

// "badTV": red read from `shift` pixels to the left and blue from `shift` to the right (edges
// repeat; shift = width / 256, at least 1), rows in bands of two with every other band at 75 %, and
// noise of ±0.06 seeded by the pixel's position.
constexpr int kScanlineBand = 2;
constexpr float kScanlineLevel = 0.75f;
constexpr float kTVNoise = 0.12f;
constexpr std::uint32_t kTVNoiseSalt = 2;
std::shared_ptr<gfx::Image> badTV(const gfx::Image& input) {
    const int width = input.pixelWidth();
    const int shift = std::max(1, int(std::lround(width / 256.0)));
    return gfx::PixelKernel::applyRows(
        input, [width, shift](int y, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
            const float band = (y / kScanlineBand) % 2 ? kScanlineLevel : 1.0f;
            for (int x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(x) * 4;
                const std::size_t left = std::size_t(std::max(0, x - shift)) * 4;
                const std::size_t right = std::size_t(std::min(width - 1, x + shift)) * 4;
                const float noise = positionNoise(x, y, kTVNoiseSalt) * kTVNoise;
                out[i] = toByte(in[left] / 255.0f * band + noise);
                out[i + 1] = toByte(in[i + 1] / 255.0f * band + noise);
                out[i + 2] = toByte(in[right + 2] / 255.0f * band + noise);
                out[i + 3] = in[i + 3];
            }
        });
}

FullLook matrixLook(gfx::ColorMatrix matrix) {
    return [matrix](const gfx::Image& input) { return matrix.apply(input); };
}

const FullLook* lookNamed(std::string_view name) {
    static const std::array<std::pair<std::string_view, FullLook>, 6> looks{{
        {"sepia", matrixLook(sepiaMatrix())},
        {"grayscale", matrixLook(grayscaleMatrix())},
        {"monochrome", monochrome},
        {"saturation", matrixLook(saturationMatrix())},
        {"colorTint", matrixLook(colorTintMatrix())},
        {"badTV", badTV},
    }};
    for (const auto& [lookName, look] : looks)
        if (lookName == name)
            return &look;
    return nullptr;
}

void logUnknownOnce(std::string_view name) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> logged;
    std::lock_guard lock(mutex);
    if (logged.insert(std::string(name)).second)
        core::Logger::error("no effect is named \"" + std::string(name) + "\"; the effect is skipped");
}

} // namespace

bool CustomFilter::isKnown(std::string_view name) {
    return lookNamed(name) != nullptr;
}

std::shared_ptr<gfx::Image> CustomFilter::outputImage(const gfx::Image& input) const {
    if (!(intensity > 0))
        return nullptr;
    const FullLook* look = lookNamed(name);
    if (!look) {
        logUnknownOnce(name);
        return nullptr;
    }
    auto full = (*look)(input);
    if (!full || intensity >= 1)
        return full;
    const float mix = float(intensity);
    const gfx::Image& fullImage = *full;
    return gfx::PixelKernel::applyRows(input, [&fullImage, mix](int y, std::span<const std::uint8_t> in,
                                                                std::span<std::uint8_t> out) {
        const std::uint8_t* looked = fullImage.row(y);
        for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
            for (std::size_t c = 0; c < 3; ++c)
                // Lies between two bytes, so rounding to nearest is adding a half and truncating.
                out[i + c] = std::uint8_t(float(in[i + c]) + float(looked[i + c] - in[i + c]) * mix + 0.5f);
            out[i + 3] = in[i + 3];
        }
    });
}

} // namespace panels
