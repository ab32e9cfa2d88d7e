#pragma once

#include <gfx/AffineTransform.h>
#include <gfx/Image.h>
#include <gfx/MaskCache.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace gfx {

// A rectangle of whole pixels, [x0, x1) × [y0, y1).
struct MaskCache::Box {
    int x0{0}, y0{0}, x1{0}, y1{0};

    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    std::int64_t area() const { return isEmpty() ? 0 : std::int64_t(x1 - x0) * (y1 - y0); }
    bool contains(const Box& other) const {
        return other.isEmpty() || (x0 <= other.x0 && y0 <= other.y0 && x1 >= other.x1 && y1 >= other.y1);
    }
    Box intersection(const Box& other) const;
    Box outsetBy(int pixels) const { return {x0 - pixels, y0 - pixels, x1 + pixels, y1 + pixels}; }
};

// Where a mask's source pixels land: the device transform split into a whole-pixel offset and the
// rest (the mask's frame). Samples depend only on what the key holds.
struct MaskCache::Placement {
    struct Key {
        const std::uint8_t* pixels{nullptr};
        int width{0};
        int height{0};
        std::uint64_t generation{0};
        double a{1}, b{0}, c{0}, d{1};
        // The translation's fraction of a pixel, in 1/65536.
        int fractionX{0};
        int fractionY{0};
        bool operator==(const Key&) const = default;
    };

    // `source`: premultiplied BGRA pixels whose alpha is the mask; `toDevice` maps its pixel
    // coordinates to device pixels; `generation` changes whenever those pixels may have.
    Placement(std::shared_ptr<const Image> source, const AffineTransform& toDevice, std::uint64_t generation);

    std::shared_ptr<const Image> source;
    Key key;
    // Device pixel = frame pixel + offset.
    int offsetX{0};
    int offsetY{0};
    // Source pixel coordinates → frame coordinates.
    AffineTransform toFrame;
};

// The mask's alpha sampled bilinearly (edges extended) at the centres of the frame pixels in `box`.
// Each sample depends only on the key and its pixel, not on the box, so any part made at any time
// equals every other.
struct MaskCache::Raster {
    Placement::Key key;
    Box box;
    int stride{0};
    std::vector<std::uint8_t> alpha;
};

} // namespace gfx
