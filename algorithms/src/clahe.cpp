#include <tesselo/color.h>
#include <tesselo/contrast.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace TESSELO {
namespace {

// Contrast-limited adaptive histogram equalisation after Zuiderveld ("Graphics Gems IV"): one clipped
// histogram per tile, mapped to grey values, and every pixel interpolated bilinearly between the mappings of
// the four tile centres around it. Tables hold 64-bit counts, later grey values.

void clip_histogram(uint64_t* histogram, int32_t bins, uint64_t limit) {
    uint64_t excess = 0;
    for (int32_t i = 0; i < bins; ++i) {
        if (histogram[i] > limit) {
            excess += histogram[i] - limit;
        }
    }
    const uint64_t increment = excess / static_cast<uint64_t>(bins);
    const uint64_t upper = limit - increment;
    for (int32_t i = 0; i < bins; ++i) {
        if (histogram[i] > limit) {
            histogram[i] = limit;
        } else if (histogram[i] > upper) {
            excess -= histogram[i] - upper;
            histogram[i] = limit;
        } else {
            excess -= increment;
            histogram[i] += increment;
        }
    }
    // Spread what is left in passes of evenly spaced walks, until a pass can place nothing more.
    uint64_t before = 0;
    do {
        before = excess;
        for (int32_t start = 0; start < bins && excess > 0; ++start) {
            const uint64_t step = std::max<uint64_t>(1, static_cast<uint64_t>(bins) / excess);
            for (uint64_t i = static_cast<uint64_t>(start); i < static_cast<uint64_t>(bins) && excess > 0;
                 i += step) {
                if (histogram[i] < limit) {
                    ++histogram[i];
                    --excess;
                }
            }
        }
    } while (excess > 0 && excess < before);
}

void map_histogram(uint64_t* histogram, int32_t bins, uint32_t pixels) {
    const float scale = 1.0f / static_cast<float>(pixels);
    uint64_t sum = 0;
    for (int32_t i = 0; i < bins; ++i) {
        sum += histogram[i];
        const auto value = static_cast<uint64_t>(static_cast<float>(sum) * 255.0f * scale);
        histogram[i] = std::min<uint64_t>(value, 255);
    }
}

// One sub-block of width x height pixels starting at `plane`: bilinear between the four mappings, the
// weights being the pixel's distances to the opposite sides. The division truncates.
void interpolate(uint8_t* plane, int32_t pitch, const uint64_t* upper_left, const uint64_t* upper_right,
                 const uint64_t* lower_left, const uint64_t* lower_right, int32_t width, int32_t height,
                 const uint8_t* bin_of) {
    if (width < 1 || height < 1) {
        return;
    }
    const uint64_t area = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = plane + static_cast<ptrdiff_t>(y) * pitch;
        const uint64_t up = static_cast<uint64_t>(height - y), down = static_cast<uint64_t>(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t bin = bin_of[row[x]];
            const uint64_t left = static_cast<uint64_t>(width - x), right = static_cast<uint64_t>(x);
            const uint64_t value = up * (left * upper_left[bin] + right * upper_right[bin]) +
                                   down * (left * lower_left[bin] + right * lower_right[bin]);
            row[x] = static_cast<uint8_t>(value / area);
        }
    }
}

// Equalises a contiguous plane in place. Returns false when a tile would hold no pixel.
bool equalise(uint8_t* plane, int32_t width, int32_t height, int32_t tiles, int32_t bins, float clip_limit) {
    const int32_t n = tiles < 3 ? 2 : std::min(tiles, 16);
    const int32_t tile_w = width / n;
    const int32_t tile_h = height / n;
    if (tile_w < 1 || tile_h < 1) {
        return false;
    }
    const uint32_t tile_pixels = static_cast<uint32_t>(tile_w) * static_cast<uint32_t>(tile_h);
    uint64_t limit = 16384;
    if (clip_limit > 0.0f) {
        limit = std::max<uint64_t>(1, static_cast<uint64_t>(clip_limit * static_cast<float>(tile_pixels) /
                                                            static_cast<float>(bins)));
    }

    // Grey value to bin: equal-width bins of 255 / bins + 1 values.
    uint8_t bin_of[256];
    const int32_t divisor = 255 / bins + 1;
    for (int32_t v = 0; v < 256; ++v) {
        bin_of[v] = static_cast<uint8_t>(v / divisor);
    }

    std::vector<uint64_t> maps(static_cast<size_t>(n) * n * bins, 0);
    const auto map = [&](int32_t row, int32_t col) {
        return maps.data() + (static_cast<size_t>(row) * n + col) * bins;
    };
    for (int32_t tr = 0; tr < n; ++tr) {
        for (int32_t tc = 0; tc < n; ++tc) {
            uint64_t* histogram = map(tr, tc);
            for (int32_t y = tr * tile_h; y < (tr + 1) * tile_h; ++y) {
                const uint8_t* row = plane + static_cast<ptrdiff_t>(y) * width;
                for (int32_t x = tc * tile_w; x < (tc + 1) * tile_w; ++x) {
                    ++histogram[bin_of[row[x]]];
                }
            }
            clip_histogram(histogram, bins, limit);
            map_histogram(histogram, bins, tile_pixels);
        }
    }

    // Sub-blocks between tile centres: half tiles along the image edges, whole tiles inside. The columns
    // and rows beyond n tiles (width mod n, height mod n) continue the last sub-block column or row: their
    // mappings are the last tile column's (or row's), so only one weight remains.
    const int32_t rest_w = width - n * tile_w;
    const int32_t rest_h = height - n * tile_h;
    int32_t y0 = 0;
    for (int32_t by = 0; by <= n; ++by) {
        const int32_t block_h = by == 0 ? tile_h / 2 : by == n ? (tile_h + 1) / 2 : tile_h;
        const int32_t upper = by == 0 ? 0 : by - 1;
        const int32_t lower = by == n ? n - 1 : by;
        const auto block_row = [&](int32_t top, int32_t rows, int32_t up, int32_t down) {
            int32_t x0 = 0;
            for (int32_t bx = 0; bx <= n; ++bx) {
                const int32_t block_w = bx == 0 ? tile_w / 2 : bx == n ? (tile_w + 1) / 2 : tile_w;
                const int32_t left = bx == 0 ? 0 : bx - 1;
                const int32_t right = bx == n ? n - 1 : bx;
                uint8_t* start = plane + static_cast<ptrdiff_t>(top) * width + x0;
                interpolate(start, width, map(up, left), map(up, right), map(down, left), map(down, right),
                            block_w, rows, bin_of);
                x0 += block_w;
            }
            uint8_t* start = plane + static_cast<ptrdiff_t>(top) * width + x0;
            interpolate(start, width, map(up, n - 1), map(up, n - 1), map(down, n - 1), map(down, n - 1),
                        rest_w, rows, bin_of);
        };
        block_row(y0, block_h, upper, lower);
        y0 += block_h;
        if (by == n) {
            // The leftover rows interpolate between the last tile row's left and right mappings.
            block_row(y0, rest_h, n - 1, n - 1);
        }
    }
    return true;
}

void copy_rows(const ImageData& src, ImageData& dst, int32_t row_bytes) {
    for (int32_t y = 0; y < src.height; ++y) {
        std::memmove(dst.data + static_cast<ptrdiff_t>(y) * dst.stride,
                     src.data + static_cast<ptrdiff_t>(y) * src.stride, static_cast<size_t>(row_bytes));
    }
}

} // namespace

void clahe(const ImageData& src, ImageData& dst, int32_t tiles, int32_t bins, float clip_limit) {
    if (src.width < 1 || src.height < 1 || src.channels < 1) {
        return;
    }
    if (bins < 1) {
        bins = 128;
    }
    const int32_t width = src.width, height = src.height;
    const size_t pixels = static_cast<size_t>(width) * height;

    if (src.channels == 1) {
        // Equalised on a copy, so the source stays as it was.
        std::vector<uint8_t> plane(pixels);
        ImageData work{plane.data(), width, height, 1, width, 0, 0};
        copy_rows(src, work, width);
        if (!equalise(plane.data(), width, height, tiles, bins, clip_limit)) {
            copy_rows(src, dst, width);
            return;
        }
        copy_rows(work, dst, width);
        return;
    }
    if (src.channels != 3 && src.channels != 4) {
        copy_rows(src, dst, width * src.channels);
        return;
    }

    std::vector<uint8_t> hsv(3 * pixels);
    ImageData hsv_image{hsv.data(), width, height, 3, 3 * width, 0, 0};
    // The HSV conversion reads pixels back to back; one row at a time honours the source's stride.
    for (int32_t y = 0; y < height; ++y) {
        const ImageData in{
            src.data + static_cast<ptrdiff_t>(y) * src.stride, width, 1, src.channels, 0, 0, 0};
        ImageData out{hsv.data() + static_cast<size_t>(y) * 3 * width, width, 1, 3, 3 * width, 0, 0};
        rgba2hsv(in, out);
    }
    std::vector<uint8_t> planes_data(3 * pixels);
    std::vector<ImageData> planes;
    for (int c = 0; c < 3; ++c) {
        planes.push_back(ImageData{planes_data.data() + c * pixels, width, height, 1, width, 0, 0});
    }
    split_channels(hsv_image, planes);
    if (!equalise(planes[2].data, width, height, tiles, bins, clip_limit)) {
        copy_rows(src, dst, width * src.channels);
        return;
    }
    merge_channels(planes, hsv_image);
    std::vector<uint8_t> rgb(3 * pixels);
    ImageData rgb_image{rgb.data(), width, height, 3, 3 * width, 0, 0};
    hsv2rgb(hsv_image, rgb_image);

    copy_rows(src, dst, width * src.channels);
    if (dst.channels != 3 && dst.channels != 4) {
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dst.data + static_cast<ptrdiff_t>(y) * dst.stride;
        const uint8_t* s = rgb.data() + static_cast<size_t>(y) * 3 * width;
        for (int32_t x = 0; x < width; ++x, d += dst.channels, s += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

} // namespace TESSELO
