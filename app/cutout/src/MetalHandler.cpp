#include <cutout/MetalHandler.h>

#include <core/Logger.h>
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace cutout {

namespace {

constexpr int kChannels = 4;
constexpr int kMinRowsPerThread = 64;

// One row of the probe's zero cells: columns dx .. dx + length - 1 of image row y + dy.
struct ProbeRun {
    int dy;
    int dx;
    int length;
};

std::vector<ProbeRun> probeRuns(int size) {
    const int n = size | 1;
    const int anchor = n / 2;
    const auto probe = MetalHandler::erosionProbe(size);
    std::vector<ProbeRun> runs;
    for (int i = 0; i < n; ++i) {
        int j = 0;
        while (j < n) {
            if (probe[std::size_t(i) * n + j] != 0) {
                ++j;
                continue;
            }
            const int start = j;
            while (j < n && probe[std::size_t(i) * n + j] == 0)
                ++j;
            runs.push_back({i - anchor, start - anchor, j - start});
        }
    }
    return runs;
}

// For each pixel x of a row of interleaved channels, the minimum of columns x + dx .. x + dx + length - 1,
// 0 when the window leaves the row. Van Herk / Gil-Werman: block-wise prefix and suffix minima give
// every window's minimum in two lookups, whatever its length.
void slidingMinimum(const std::uint8_t* row, std::uint8_t* out, int width, int dx, int length,
                    std::vector<std::uint8_t>& prefix, std::vector<std::uint8_t>& suffix) {
    const std::size_t count = std::size_t(width) * kChannels;
    prefix.resize(count);
    suffix.resize(count);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < kChannels; ++c) {
            const std::size_t i = std::size_t(x) * kChannels + c;
            prefix[i] = x % length == 0 ? row[i] : std::min(prefix[i - kChannels], row[i]);
        }
    for (int x = width - 1; x >= 0; --x)
        for (int c = 0; c < kChannels; ++c) {
            const std::size_t i = std::size_t(x) * kChannels + c;
            suffix[i] = (x % length == length - 1 || x == width - 1)
                            ? row[i]
                            : std::min(suffix[i + kChannels], row[i]);
        }
    for (int x = 0; x < width; ++x) {
        const int start = x + dx, end = start + length - 1;
        for (int c = 0; c < kChannels; ++c) {
            const std::size_t i = std::size_t(x) * kChannels + c;
            if (start < 0 || end >= width)
                out[i] = 0;
            else
                out[i] = std::min(suffix[std::size_t(start) * kChannels + c],
                                  prefix[std::size_t(end) * kChannels + c]);
        }
    }
}

// Runs body(firstRow, endRow) over slices of the rows on a few threads.
template <typename Body> void overRows(int height, const Body& body) {
    const int hardware = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int threads = std::clamp(height / kMinRowsPerThread, 1, hardware);
    if (threads == 1) {
        body(0, height);
        return;
    }
    std::vector<std::jthread> workers;
    const int slice = (height + threads - 1) / threads;
    for (int first = slice; first < height; first += slice)
        workers.emplace_back([&body, first, slice, height] { body(first, std::min(first + slice, height)); });
    body(0, std::min(slice, height));
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

MetalHandler& MetalHandler::shared() {
    static MetalHandler handler;
    return handler;
}

std::vector<float> MetalHandler::erosionProbe(int size) {
    const int n = size | 1;
    const double centre = n / 2.0;
    const int limit = size / 2;
    std::vector<float> values(std::size_t(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            values[std::size_t(i) * n + j] = std::hypot(i - centre, j - centre) < limit ? 0.0f : 1.0f;
    return values;
}

std::shared_ptr<const gfx::Image> MetalHandler::erode(std::shared_ptr<const gfx::Image> image,
                                                      int size) const {
    if (!image)
        return nullptr;
    if (size <= 0)
        return image;
    const auto source = image->drawable();
    const int width = source->pixelWidth(), height = source->pixelHeight();
    const std::size_t rowBytes = std::size_t(width) * kChannels;
    std::vector<std::uint8_t> result(rowBytes * height, 255);
    const auto runs = probeRuns(size);

    // Runs of equal columns (rows of the disc mirrored about its centre) share one horizontal pass.
    std::vector<std::pair<int, int>> shapes;
    for (const auto& run : runs)
        if (std::find(shapes.begin(), shapes.end(), std::pair{run.dx, run.length}) == shapes.end())
            shapes.emplace_back(run.dx, run.length);
    std::vector<std::uint8_t> horizontal(rowBytes * height);
    for (const auto& [dx, length] : shapes) {
        overRows(height, [&, dx = dx, length = length](int first, int end) {
            std::vector<std::uint8_t> prefix, suffix;
            for (int y = first; y < end; ++y)
                slidingMinimum(source->row(y), horizontal.data() + rowBytes * y, width, dx, length, prefix,
                               suffix);
        });
        overRows(height, [&, dx = dx, length = length](int first, int end) {
            for (const auto& run : runs) {
                if (run.dx != dx || run.length != length)
                    continue;
                for (int y = first; y < end; ++y) {
                    std::uint8_t* out = result.data() + rowBytes * y;
                    const int sourceRow = y + run.dy;
                    if (sourceRow < 0 || sourceRow >= height) {
                        std::fill(out, out + rowBytes, 0);
                        continue;
                    }
                    const std::uint8_t* in = horizontal.data() + rowBytes * sourceRow;
                    for (std::size_t i = 0; i < rowBytes; ++i)
                        out[i] = std::min(out[i], in[i]);
                }
            }
        });
    }
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(result));
}

std::shared_ptr<gfx::Image>
MetalHandler::unpremultiply(const std::shared_ptr<const gfx::Image>& image) const {
    if (!image)
        return nullptr;
    const auto info = image->alphaInfo();
    if (info != gfx::Image::AlphaInfo::PremultipliedFirst && info != gfx::Image::AlphaInfo::PremultipliedLast)
        return nullptr;
    const auto source = image->drawable();
    const int width = source->pixelWidth(), height = source->pixelHeight();
    const std::size_t rowBytes = std::size_t(width) * kChannels;
    std::vector<std::uint8_t> result(rowBytes * height);
    overRows(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::uint8_t* in = source->row(y);
            std::uint8_t* out = result.data() + rowBytes * y;
            for (std::size_t i = 0; i < rowBytes; i += kChannels) {
                const unsigned alpha = in[i + 3];
                if (alpha == 0) {
                    std::fill(out + i, out + i + kChannels, 0);
                    continue;
                }
                for (int c = 0; c < 3; ++c)
                    out[i + c] =
                        static_cast<std::uint8_t>(std::min(255u, (in[i + c] * 255u + alpha / 2) / alpha));
                out[i + 3] = 255;
            }
        }
    });
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(result));
}

std::shared_ptr<gfx::Image> MetalHandler::blurImage(const std::shared_ptr<const gfx::Image>& image,
                                                    double blurRadiusInPixels) const {
    if (!image)
        return nullptr;
    const auto start = std::chrono::steady_clock::now();
    auto blurred = gfx::GaussianBlur::apply(*image, std::max(blurRadiusInPixels, 0.0));
    core::Logger::debug("internalMPSImageGaussianBlur " + std::to_string(millisecondsSince(start)) + " ms");
    if (!blurred)
        core::Logger::error("Could not create CGDataProvider");
    return blurred;
}

} // namespace cutout
