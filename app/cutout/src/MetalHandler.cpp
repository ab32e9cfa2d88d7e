#include <cutout/MetalHandler.h>

#include <core/Logger.h>
#include <core/UsableCpuCount.h>
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cutout {

namespace {

constexpr int kChannels = 4;
// Below this many pixels per thread, starting a thread costs more than it saves.
constexpr std::size_t kMinPixelsPerThread = std::size_t(1) << 18;
// The erosion's per-thread row tables stay below this (very large probes use fewer threads).
constexpr std::size_t kMaxErosionTableBytes = std::size_t(64) << 20;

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

// out[i] = min(a[i], b[i]).
void minimumOf(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16) {
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_min_epu8(left, right));
    }
#endif
    for (; i < count; ++i)
        out[i] = std::min(a[i], b[i]);
}

// out[i] = min(out[i], a[i], b[i]).
void lowerTo(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16) {
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_min_epu8(current, _mm_min_epu8(left, right)));
    }
#endif
    for (; i < count; ++i)
        out[i] = std::min(out[i], std::min(a[i], b[i]));
}

int floorLog2(int value) {
    int level = 0;
    while ((2 << level) <= value)
        ++level;
    return level;
}

// Minimum tables of the last few image rows, for the erosion. Each row is padded with `pad` zero
// pixels on both sides (pixels outside the image count as 0); table k holds, for every padded byte
// position, the minimum of 2^k pixels of the same channel starting there, so the minimum of any
// window of length L (2^k ≤ L < 2^(k+1)) takes two lookups that overlap: cost linear in pixels,
// whatever the probe's size. Rows live in a ring with room for every row one output row reads.
class RowMinimumTables {
public:
    RowMinimumTables(const gfx::Image& source, int pad, int levels, int rowsKept)
        : m_source(source), m_width(source.pixelWidth()), m_pad(pad), m_levels(levels),
          m_paddedBytes(std::size_t(m_width + 2 * pad) * kChannels),
          m_tables(std::size_t(rowsKept) * levels * m_paddedBytes, 0), m_rowOfSlot(rowsKept, -1) {}

    static std::size_t bytesFor(int width, int pad, int levels, int rowsKept) {
        return std::size_t(rowsKept) * levels * std::size_t(width + 2 * pad) * kChannels;
    }

    // Table `level` of image row y (which must lie inside the image), from padded byte 0.
    const std::uint8_t* table(int y, int level) {
        const std::size_t slot = std::size_t(y) % m_rowOfSlot.size();
        if (m_rowOfSlot[slot] != y) {
            build(y, slot);
            m_rowOfSlot[slot] = y;
        }
        return slotTable(slot, level);
    }

private:
    std::uint8_t* slotTable(std::size_t slot, int level) {
        return m_tables.data() + (slot * m_levels + level) * m_paddedBytes;
    }

    void build(int y, std::size_t slot) {
        const std::size_t padBytes = std::size_t(m_pad) * kChannels;
        const std::size_t rowBytes = std::size_t(m_width) * kChannels;
        std::uint8_t* base = slotTable(slot, 0);
        // The padding stays 0 from the start; only the image's part changes.
        std::copy(m_source.row(y), m_source.row(y) + rowBytes, base + padBytes);
        for (int level = 1; level < m_levels; ++level) {
            const std::uint8_t* previous = slotTable(slot, level - 1);
            std::uint8_t* current = slotTable(slot, level);
            const std::size_t step = (std::size_t(1) << (level - 1)) * kChannels;
            // Positions whose 2^level pixels run past the row are never read.
            minimumOf(current, previous, previous + step, m_paddedBytes - step);
        }
    }

    const gfx::Image& m_source;
    int m_width;
    int m_pad;
    int m_levels;
    std::size_t m_paddedBytes;
    std::vector<std::uint8_t> m_tables;
    std::vector<int> m_rowOfSlot;
};

// round(colour × 255 / alpha), capped at 255, for every alpha (row) and colour byte (column); row 0
// (alpha 0) is all 0.
const std::vector<std::uint8_t>& unpremultiplyTable() {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> values(256 * 256, 0);
        for (unsigned alpha = 1; alpha < 256; ++alpha)
            for (unsigned colour = 0; colour < 256; ++colour)
                values[alpha * 256 + colour] =
                    static_cast<std::uint8_t>(std::min(255u, (colour * 255u + alpha / 2) / alpha));
        return values;
    }();
    return table;
}

// Runs body(firstRow, endRow) over slices of the rows, on up to maxThreads threads with at least
// kMinPixelsPerThread pixels each.
template <typename Body> void overRows(int width, int height, int maxThreads, const Body& body) {
    // Asked once: it is read from the system's files.
    static const int hardware = core::usableCpuCount();
    const std::size_t byWork = std::size_t(width) * height / kMinPixelsPerThread;
    const int threads = static_cast<int>(
        std::clamp<std::size_t>(byWork, 1, std::size_t(std::min({hardware, maxThreads, height}))));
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
    if (runs.empty())
        return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height,
                                      std::move(result));

    const int pad = (size | 1) / 2;
    int lowestDy = runs.front().dy, highestDy = runs.front().dy, longest = 1;
    for (const auto& run : runs) {
        lowestDy = std::min(lowestDy, run.dy);
        highestDy = std::max(highestDy, run.dy);
        longest = std::max(longest, run.length);
    }
    const int levels = floorLog2(longest) + 1, rowsKept = highestDy - lowestDy + 1;
    const std::size_t tableBytes = RowMinimumTables::bytesFor(width, pad, levels, rowsKept);
    const int maxThreads = static_cast<int>(std::max<std::size_t>(1, kMaxErosionTableBytes / tableBytes));
    overRows(width, height, maxThreads, [&](int first, int end) {
        RowMinimumTables tables(*source, pad, levels, rowsKept);
        for (int y = first; y < end; ++y) {
            std::uint8_t* out = result.data() + rowBytes * y;
            // A probe row above or below the image reads only zeros.
            if (y + lowestDy < 0 || y + highestDy >= height) {
                std::fill(out, out + rowBytes, 0);
                continue;
            }
            for (const auto& run : runs) {
                const int level = floorLog2(run.length);
                const std::uint8_t* table = tables.table(y + run.dy, level);
                const std::uint8_t* head = table + std::size_t(pad + run.dx) * kChannels;
                const std::uint8_t* tail = head + std::size_t(run.length - (1 << level)) * kChannels;
                lowerTo(out, head, tail, rowBytes);
            }
        }
    });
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
    const auto& table = unpremultiplyTable();
    // Every byte of the result is written below, so it is not cleared first (for a photo, that
    // would be a pass over tens of megabytes on the calling thread).
    return gfx::Image::fromWriter(
        gfx::Image::Format::BGRA8Premultiplied, width, height, [&](std::span<std::uint8_t> result) {
            overRows(width, height, std::numeric_limits<int>::max(), [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    const std::uint8_t* in = source->row(y);
                    std::uint8_t* out = result.data() + rowBytes * y;
                    // The alpha byte goes through its own row of the table too: alpha × 255 / alpha
                    // is 255, and row 0 is all 0 (transparent stays transparent), so no pixel branches.
                    for (std::size_t i = 0; i < rowBytes; i += kChannels) {
                        const std::uint8_t* divided = table.data() + std::size_t(in[i + 3]) * 256;
                        for (int c = 0; c < kChannels; ++c)
                            out[i + c] = divided[in[i + c]];
                    }
                }
            });
        });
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
