#pragma once

#include <gfx/Rect.h>
#include <gfx/UserInterfaceStyle.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ui {

class Layer;

// A window frame's pixels as they stand before its first animated layer is painted, kept where the
// animations change the frame: while nothing but time changes, a frame starts from them instead of
// painting every layer beneath the animations again. Frame-sized, so that what is painted into it lands
// on the same pixels, the same way, as in the frame; only the pixels painted are touched.
class KeptBackdrop {
public:
    // What the pixels were painted from: any difference makes them useless.
    struct Source {
        const Layer* beneath{nullptr};
        std::uint64_t pictureChanges{0};
        std::uint64_t generation{0};
        int width{0};
        int height{0};
        double scale{0};
        gfx::UserInterfaceStyle style{gfx::UserInterfaceStyle::Light};
        bool operator==(const Source&) const = default;
    };

    // Whether it holds, painted from `source`, every pixel of `rects`.
    bool holds(const Source& source, const std::vector<gfx::Rect>& rects) const;
    // The pixels to paint beneath `source`'s animation over `area`, which must take in what it should go
    // on holding (see area()); held once painted (see paintedOver).
    std::span<std::uint8_t> pixelsFor(const Source& source);
    void paintedOver(const gfx::Rect& area) { m_area = area; }
    // The pixels it holds for `source` (null when none).
    gfx::Rect area(const Source& source) const { return source == m_source ? m_area : gfx::Rect::null(); }
    // Copies its pixels of `rects` into a frame of its size (rows of width * 4 bytes).
    void copyInto(std::span<std::uint8_t> frame, const std::vector<gfx::Rect>& rects) const;
    // Holds nothing any more; the buffer stays for the next animation.
    void forget() { m_area = gfx::Rect::null(); }

private:
    Source m_source;
    gfx::Rect m_area{gfx::Rect::null()};
    std::unique_ptr<std::uint8_t[]> m_pixels;
    std::size_t m_bytes{0};
};

} // namespace ui
