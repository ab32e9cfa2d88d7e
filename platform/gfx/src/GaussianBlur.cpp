#include "GaussianBlur.h"
#include "RowThreads.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace gfx::blur {

namespace {

// One box pass along rows: out[i] = mean of in[i - left ... i + right], border pixels repeated.
void boxRows(const std::uint8_t* in, std::uint8_t* out, int width, int height, int channels, int left,
             int right) {
    const int n = left + right + 1;
    const std::size_t rowBytes = std::size_t(width) * channels;
    forEachRowRange(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* src = in + rowBytes * y;
            std::uint8_t* dst = out + rowBytes * y;
            for (int c = 0; c < channels; ++c) {
                auto at = [&](int x) {
                    return int(src[std::size_t(std::clamp(x, 0, width - 1)) * channels + c]);
                };
                int sum = 0;
                for (int k = -left; k <= right; ++k)
                    sum += at(k);
                for (int x = 0; x < width; ++x) {
                    dst[std::size_t(x) * channels + c] = std::uint8_t((sum + n / 2) / n);
                    sum += at(x + right + 1) - at(x - left);
                }
            }
        }
    });
}

// One box pass along columns, walking rows so memory is read in order.
void boxColumns(const std::uint8_t* in, std::uint8_t* out, int width, int height, int channels, int left,
                int right) {
    const int n = left + right + 1;
    const int rowLength = width * channels;
    const std::size_t rowBytes = std::size_t(rowLength);
    forEachRowRange(rowLength, [&](int c0, int c1) {
        std::vector<int> sums(std::size_t(c1 - c0), 0);
        auto row = [&](int y) { return in + rowBytes * std::clamp(y, 0, height - 1); };
        for (int k = -left; k <= right; ++k) {
            const std::uint8_t* r = row(k);
            for (int i = c0; i < c1; ++i)
                sums[i - c0] += r[i];
        }
        for (int y = 0; y < height; ++y) {
            std::uint8_t* dst = out + rowBytes * y;
            const std::uint8_t* add = row(y + right + 1);
            const std::uint8_t* sub = row(y - left);
            for (int i = c0; i < c1; ++i) {
                int& s = sums[i - c0];
                dst[i] = std::uint8_t((s + n / 2) / n);
                s += add[i] - sub[i];
            }
        }
    });
}

void sampledGaussian(std::span<std::uint8_t> pixels, int width, int height, int channels, double sigma) {
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(std::size_t(2 * radius + 1));
    float total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += kernel[k + radius] = float(std::exp(-(k * k) / (2 * sigma * sigma)));
    for (float& w : kernel)
        w /= total;
    const std::size_t rowBytes = std::size_t(width) * channels;
    std::vector<float> temp(rowBytes * height);
    forEachRowRange(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* src = pixels.data() + rowBytes * y;
            float* dst = temp.data() + rowBytes * y;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c) {
                    float acc = 0;
                    for (int k = -radius; k <= radius; ++k)
                        acc += kernel[k + radius] *
                               src[std::size_t(std::clamp(x + k, 0, width - 1)) * channels + c];
                    dst[std::size_t(x) * channels + c] = acc;
                }
        }
    });
    forEachRowRange(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* dst = pixels.data() + rowBytes * y;
            for (std::size_t i = 0; i < rowBytes; ++i) {
                float acc = 0;
                for (int k = -radius; k <= radius; ++k)
                    acc += kernel[k + radius] * temp[rowBytes * std::clamp(y + k, 0, height - 1) + i];
                dst[i] = std::uint8_t(std::clamp(std::lround(acc), 0L, 255L));
            }
        }
    });
}

} // namespace

void gaussian(std::span<std::uint8_t> pixels, int width, int height, int channels, double sigma) {
    if (width <= 0 || height <= 0 || !(sigma > 0))
        return;
    if (sigma < 2) {
        sampledGaussian(pixels, width, height, channels, sigma);
        return;
    }
    const int d = int(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
    // Odd d: three centred boxes of d. Even d: two boxes of d centred half a pixel left and right,
    // then one centred box of d + 1.
    const int half = d / 2;
    const int passes[3][2] = {
        {half, d % 2 ? half : half - 1},
        {d % 2 ? half : half - 1, half},
        {half, half},
    };
    std::vector<std::uint8_t> temp(pixels.size());
    for (const auto& pass : passes) {
        boxRows(pixels.data(), temp.data(), width, height, channels, pass[0], pass[1]);
        std::swap_ranges(temp.begin(), temp.end(), pixels.begin());
    }
    for (const auto& pass : passes) {
        boxColumns(pixels.data(), temp.data(), width, height, channels, pass[0], pass[1]);
        std::swap_ranges(temp.begin(), temp.end(), pixels.begin());
    }
}

} // namespace gfx::blur
