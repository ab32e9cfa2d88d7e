/*
 * Converts between interleaved 8-bit pixels and separate one-channel planes, in both directions.
 * The public functions gather the plane pointers into a small fixed array, then hand one row at a
 * time to split_row or merge_row. The interleaved image is stepped by its stride, while planes are
 * addressed as contiguous rows of the image width.
 */
#include <tesselo/contrast.h>
#include <tesselo/log.h>

#include "cpu_dispatch.h"

#include <cstddef>

namespace TESSELO {
namespace {

// The offset is the row's start within each plane, whereas s already points at the row. Counts 3
// and 4 get their own loops with a constant pixel step, which are easier to vectorise; other
// counts take one pass per channel at the end.
TESSELO_MULTI_TARGET
void split_row(const uint8_t* __restrict s, uint8_t* const* planes, size_t offset, int32_t width,
               int32_t channels) {
    if (channels == 3) {
        uint8_t* __restrict p0 = planes[0] + offset;
        uint8_t* __restrict p1 = planes[1] + offset;
        uint8_t* __restrict p2 = planes[2] + offset;
        for (int32_t x = 0; x < width; ++x) {
            p0[x] = s[3 * x];
            p1[x] = s[3 * x + 1];
            p2[x] = s[3 * x + 2];
        }
        return;
    }
    if (channels == 4) {
        uint8_t* __restrict p0 = planes[0] + offset;
        uint8_t* __restrict p1 = planes[1] + offset;
        uint8_t* __restrict p2 = planes[2] + offset;
        uint8_t* __restrict p3 = planes[3] + offset;
        for (int32_t x = 0; x < width; ++x) {
            p0[x] = s[4 * x];
            p1[x] = s[4 * x + 1];
            p2[x] = s[4 * x + 2];
            p3[x] = s[4 * x + 3];
        }
        return;
    }
    for (int32_t c = 0; c < channels; ++c) {
        uint8_t* __restrict p = planes[c] + offset;
        for (int32_t x = 0; x < width; ++x) {
            p[x] = s[static_cast<ptrdiff_t>(x) * channels + c];
        }
    }
}

// Mirrors split_row with the same offset convention. For count 3, pixel x = 2 fills d[6], d[7] and
// d[8] from the three planes. The destination row must not overlap the planes, as the restrict
// qualifiers promise.
TESSELO_MULTI_TARGET
void merge_row(const uint8_t* const* planes, size_t offset, uint8_t* __restrict d, int32_t width,
               int32_t count) {
    if (count == 3) {
        const uint8_t* __restrict p0 = planes[0] + offset;
        const uint8_t* __restrict p1 = planes[1] + offset;
        const uint8_t* __restrict p2 = planes[2] + offset;
        for (int32_t x = 0; x < width; ++x) {
            d[3 * x] = p0[x];
            d[3 * x + 1] = p1[x];
            d[3 * x + 2] = p2[x];
        }
        return;
    }
    if (count == 4) {
        const uint8_t* __restrict p0 = planes[0] + offset;
        const uint8_t* __restrict p1 = planes[1] + offset;
        const uint8_t* __restrict p2 = planes[2] + offset;
        const uint8_t* __restrict p3 = planes[3] + offset;
        for (int32_t x = 0; x < width; ++x) {
            d[4 * x] = p0[x];
            d[4 * x + 1] = p1[x];
            d[4 * x + 2] = p2[x];
            d[4 * x + 3] = p3[x];
        }
        return;
    }
    for (int32_t c = 0; c < count; ++c) {
        const uint8_t* __restrict p = planes[c] + offset;
        for (int32_t x = 0; x < width; ++x) {
            d[static_cast<ptrdiff_t>(x) * count + c] = p[x];
        }
    }
}

// Sizes the pointer arrays below, so both public functions must reject longer lists before filling
// them.
constexpr size_t kMaxChannels = 4;

} // namespace

void split_channels(const ImageData& src, const std::vector<ImageData>& planes) {
    // Testing for less than 1 first keeps a negative count from turning into a huge size_t in the
    // comparison.
    if (src.channels < 1 || static_cast<size_t>(src.channels) != planes.size() ||
        planes.size() > kMaxChannels) {
        log_print("input channels mismatch outputs!");
        return;
    }
    uint8_t* targets[kMaxChannels] = {};
    // Every plane is checked before any pixel is written, so a refusal leaves all outputs
    // untouched.
    for (size_t c = 0; c < planes.size(); ++c) {
        const ImageData& plane = planes[c];
        // The planes are written contiguously, so a plane whose stride says otherwise is refused.
        if (plane.channels != 1 || plane.width != src.width || plane.height != src.height ||
            plane.stride != plane.width) {
            log_print("outputs format error!");
            return;
        }
        targets[c] = plane.data;
    }
    for (int32_t y = 0; y < src.height; ++y) {
        split_row(src.data + static_cast<ptrdiff_t>(y) * src.stride, targets,
                  static_cast<size_t>(y) * src.width, src.width, src.channels);
    }
}

void merge_channels(const std::vector<ImageData>& planes, ImageData& dst) {
    // Unlike the split, an unsupported plane count returns without a log message, and dst keeps
    // its contents.
    if (planes.empty() || planes.size() > kMaxChannels) {
        return;
    }
    const uint8_t* sources[kMaxChannels] = {};
    for (size_t c = 0; c < planes.size(); ++c) {
        sources[c] = planes[c].data;
    }
    const int32_t count = static_cast<int32_t>(planes.size());
    // Pixels are `count` bytes apart: the destination's channel field is not consulted.
    for (int32_t y = 0; y < dst.height; ++y) {
        // Plane rows are located by dst.width, not by the planes' own stride, so each plane must
        // hold dst.width * dst.height contiguous bytes.
        merge_row(sources, static_cast<size_t>(y) * dst.width,
                  dst.data + static_cast<ptrdiff_t>(y) * dst.stride, dst.width, count);
    }
}

} // namespace TESSELO
