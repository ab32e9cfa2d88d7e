#include <gfx/MaskCache.h>

#include "MaskCacheParts.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace gfx {

namespace {

std::atomic<std::uint64_t> resamples{0};

constexpr int kFractionSteps = 65536;

// Splits a device translation into whole pixels and a fraction in 1/65536 pixel (finer than any
// sampling weight), so that a whole-pixel move keeps the fraction exactly.
void split(double t, int& whole, int& fraction) {
    const double floor = std::floor(t);
    whole = int(floor);
    fraction = int(std::lround((t - floor) * kFractionSteps));
    if (fraction == kFractionSteps) {
        ++whole;
        fraction = 0;
    }
}

// Rows of samples [y0, y1) of `raster`, from frame coordinates through `toSource`.
void sampleRows(const Image& source, const AffineTransform& toSource, MaskCache::Raster& raster, int y0,
                int y1) {
    const int sw = source.pixelWidth();
    const int sh = source.pixelHeight();
    const std::uint8_t* pixels = source.pixels().data();
    const std::size_t sourceStride = std::size_t(source.bytesPerRow());
    const auto& box = raster.box;
    const int width = box.x1 - box.x0;
    // Bilinear between pixel centres with 8-bit weights; coordinates outside take the edge pixel.
    auto locate = [](double at, int size, int& i0, int& i1, int& weight) {
        const double p = at - 0.5;
        const double floor = std::floor(p);
        weight = int(std::lround((p - floor) * 256));
        const double first = floor;
        i0 = int(std::clamp(first, 0.0, double(size - 1)));
        i1 = int(std::clamp(first + 1, 0.0, double(size - 1)));
        if (weight == 256) {
            i0 = i1;
            weight = 0;
        }
    };
    auto alphaAt = [&](int x, int y) {
        return int(pixels[std::size_t(y) * sourceStride + std::size_t(x) * 4 + 3]);
    };
    const bool separable = toSource.b == 0 && toSource.c == 0;
    std::vector<int> columns0, columns1, columnWeights;
    if (separable) {
        columns0.resize(std::size_t(width));
        columns1.resize(std::size_t(width));
        columnWeights.resize(std::size_t(width));
        for (int i = 0; i < width; ++i) {
            const double x = box.x0 + i + 0.5;
            locate(toSource.a * x + toSource.tx, sw, columns0[std::size_t(i)], columns1[std::size_t(i)],
                   columnWeights[std::size_t(i)]);
        }
    }
    // The separable case runs in two passes: each source row needed is interpolated across once (kept
    // unrounded, so the result equals interpolating the four pixels at once), then two such rows are
    // blended per output row; a magnified mask reuses each source row for several output rows.
    std::vector<std::uint16_t> slots[2];
    int slotRow[2] = {-1, -1};
    auto across = [&](int row, int other) -> const std::uint16_t* {
        for (int k = 0; k < 2; ++k)
            if (slotRow[k] == row)
                return slots[k].data();
        const int k = slotRow[0] == other ? 1 : 0;
        auto& out = slots[k];
        out.resize(std::size_t(width));
        const std::uint8_t* alpha = pixels + std::size_t(row) * sourceStride + 3;
        for (int i = 0; i < width; ++i) {
            const int wx = columnWeights[std::size_t(i)];
            out[std::size_t(i)] =
                std::uint16_t(alpha[std::size_t(columns0[std::size_t(i)]) * 4] * (256 - wx) +
                              alpha[std::size_t(columns1[std::size_t(i)]) * 4] * wx);
        }
        slotRow[k] = row;
        return out.data();
    };
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* out = raster.alpha.data() + std::size_t(y - box.y0) * std::size_t(raster.stride);
        const double fy = y + 0.5;
        if (separable) {
            int r0 = 0, r1 = 0, wy = 0;
            locate(toSource.d * fy + toSource.ty, sh, r0, r1, wy);
            const std::uint16_t* top = across(r0, r1);
            const std::uint16_t* bottom = across(r1, r0);
            const std::uint32_t w0 = std::uint32_t(256 - wy);
            const std::uint32_t w1 = std::uint32_t(wy);
            for (int i = 0; i < width; ++i)
                out[i] = std::uint8_t((top[i] * w0 + bottom[i] * w1 + 32768) >> 16);
        } else {
            for (int i = 0; i < width; ++i) {
                const double fx = box.x0 + i + 0.5;
                int c0 = 0, c1 = 0, wx = 0, r0 = 0, r1 = 0, wy = 0;
                locate(toSource.a * fx + toSource.c * fy + toSource.tx, sw, c0, c1, wx);
                locate(toSource.b * fx + toSource.d * fy + toSource.ty, sh, r0, r1, wy);
                const int top = alphaAt(c0, r0) * (256 - wx) + alphaAt(c1, r0) * wx;
                const int bottom = alphaAt(c0, r1) * (256 - wx) + alphaAt(c1, r1) * wx;
                out[i] = std::uint8_t((top * (256 - wy) + bottom * wy + 32768) >> 16);
            }
        }
    }
}

} // namespace

MaskCache::Box MaskCache::Box::intersection(const Box& other) const {
    Box r{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
    return r.isEmpty() ? Box{} : r;
}

MaskCache::Placement::Placement(std::shared_ptr<const Image> image, const AffineTransform& toDevice,
                                std::uint64_t generation)
    : source(std::move(image)) {
    key.pixels = source->pixels().data();
    key.width = source->pixelWidth();
    key.height = source->pixelHeight();
    key.generation = generation;
    key.a = toDevice.a;
    key.b = toDevice.b;
    key.c = toDevice.c;
    key.d = toDevice.d;
    split(toDevice.tx, offsetX, key.fractionX);
    split(toDevice.ty, offsetY, key.fractionY);
    toFrame = toDevice;
    toFrame.tx = double(key.fractionX) / kFractionSteps;
    toFrame.ty = double(key.fractionY) / kFractionSteps;
}

MaskCache::MaskCache() = default;
MaskCache::~MaskCache() = default;
MaskCache::MaskCache(MaskCache&&) noexcept = default;
MaskCache& MaskCache::operator=(MaskCache&&) noexcept = default;

void MaskCache::clear() {
    m_raster.reset();
}

std::uint64_t MaskCache::resamplesMade() {
    return resamples.load();
}

const MaskCache::Raster& MaskCache::prepare(const Placement& placement, const Box& footprint,
                                            const Box& needed) {
    if (m_raster && m_raster->key == placement.key && m_raster->box.contains(needed))
        return *m_raster;
    // The whole footprint when it is not much more than what is needed now (a move then needs
    // nothing new); else what is needed with a margin for small moves.
    Box box = footprint.area() <= 2 * needed.area() ? footprint : needed.outsetBy(64).intersection(footprint);
    // The buffer of the last samples is reused: a mask replaced every frame (a stroke) allocates nothing.
    if (!m_raster)
        m_raster = std::make_unique<Raster>();
    Raster& raster = *m_raster;
    raster.key = placement.key;
    raster.box = box;
    raster.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, std::max(1, box.x1 - box.x0));
    raster.alpha.resize(std::size_t(raster.stride) * std::size_t(std::max(0, box.y1 - box.y0)));
    if (!box.isEmpty() && placement.toFrame.isInvertible())
        sampleRows(*placement.source, placement.toFrame.inverted(), raster, box.y0, box.y1);
    else
        std::fill(raster.alpha.begin(), raster.alpha.end(), std::uint8_t(0));
    ++resamples;
    return raster;
}

} // namespace gfx
