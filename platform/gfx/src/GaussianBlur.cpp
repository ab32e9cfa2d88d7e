#include "GaussianBlur.h"
#include "RowThreads.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gfx::blur {

namespace {

// Mean of n values by a 24-bit fixed-point reciprocal, rounding to nearest (exact for n·c).
struct Divider {
    explicit Divider(int n) : reciprocal(std::uint32_t(((1u << 24) + n / 2) / unsigned(n))) {}
    std::uint8_t operator()(std::uint32_t sum) const {
        return std::uint8_t(
            std::min<std::uint64_t>(255, (std::uint64_t(sum) * reciprocal + (1u << 23)) >> 24));
    }
    std::uint32_t reciprocal;
};

// One box pass along rows: out[i] = mean of in[i - left ... i + right], border pixels repeated.
void boxRows(const std::uint8_t* in, std::uint8_t* out, int width, int height, int channels, int left,
             int right) {
    const int n = left + right + 1;
    const Divider divide(n);
    const std::size_t rowBytes = std::size_t(width) * channels;
    forEachRowRange(height, [&](int y0, int y1) {
        // The row with its border pixels repeated `left` times before and `right` times after.
        std::vector<std::uint8_t> padded(std::size_t(width + n) * channels);
        std::uint32_t sums[4];
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* src = in + rowBytes * y;
            std::uint8_t* dst = out + rowBytes * y;
            for (int i = -left; i < width + right + 1; ++i) {
                const int x = std::clamp(i, 0, width - 1);
                for (int c = 0; c < channels; ++c)
                    padded[std::size_t(i + left) * channels + c] = src[std::size_t(x) * channels + c];
            }
            for (int c = 0; c < channels; ++c) {
                sums[c] = 0;
                for (int k = 0; k < n; ++k)
                    sums[c] += padded[std::size_t(k) * channels + c];
            }
            const std::uint8_t* add = padded.data() + std::size_t(n) * channels;
            const std::uint8_t* sub = padded.data();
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
    });
}

// One box pass along columns, walking rows so memory is read in order.
void boxColumns(const std::uint8_t* in, std::uint8_t* out, int width, int height, int channels, int left,
                int right) {
    const int n = left + right + 1;
    const Divider divide(n);
    const int rowLength = width * channels;
    const std::size_t rowBytes = std::size_t(rowLength);
    forEachRowRange(
        rowLength,
        [&](int c0, int c1) {
            std::vector<std::uint32_t> sums(std::size_t(c1 - c0), 0);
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
                std::uint32_t* s = sums.data() - c0;
                for (int i = c0; i < c1; ++i) {
                    dst[i] = divide(s[i]);
                    s[i] += add[i] - sub[i];
                }
            }
        },
        256);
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
    // Six passes ping-pong between the pixels and one scratch buffer, ending in the pixels.
    std::vector<std::uint8_t> temp(pixels.size());
    std::uint8_t* src = pixels.data();
    std::uint8_t* dst = temp.data();
    for (const auto& pass : passes) {
        boxRows(src, dst, width, height, channels, pass[0], pass[1]);
        std::swap(src, dst);
    }
    for (const auto& pass : passes) {
        boxColumns(src, dst, width, height, channels, pass[0], pass[1]);
        std::swap(src, dst);
    }
}

} // namespace gfx::blur
