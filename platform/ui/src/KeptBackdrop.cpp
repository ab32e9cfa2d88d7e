/*
 * Keeps painted pixels for reuse between frames. When holds says no, the caller paints into
 * pixelsFor and then reports paintedOver; copyInto afterwards fills later frames.
 */
#include "KeptBackdrop.h"

#include <algorithm>
#include <cstring>

namespace ui {

bool KeptBackdrop::holds(const Source& source, const std::vector<gfx::Rect>& rects) const {
    if (!(source == m_source) || m_area.isNull())
        return false;
    // A rectangle is covered when intersecting it with the held area leaves it unchanged.
    return std::all_of(rects.begin(), rects.end(),
                       [&](const gfx::Rect& r) { return m_area.intersection(r) == r; });
}

std::span<std::uint8_t> KeptBackdrop::pixelsFor(const Source& source) {
    if (!(source == m_source))
        m_area = gfx::Rect::null();
    m_source = source;
    // Widened before multiplying, so that large frames do not overflow int.
    const std::size_t bytes = std::size_t(source.width) * std::size_t(source.height) * 4;
    if (bytes != m_bytes) {
        // Left unset: a page is touched only where a backdrop is painted, and painting sets each pixel.
        m_pixels = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
        m_bytes = bytes;
        m_area = gfx::Rect::null();
    }
    return {m_pixels.get(), m_bytes};
}

void KeptBackdrop::copyInto(std::span<std::uint8_t> frame, const std::vector<gfx::Rect>& rects) const {
    const std::size_t stride = std::size_t(m_source.width) * 4;
    if (frame.size() != m_bytes)
        return;
    for (const gfx::Rect& r : rects) {
        const std::size_t x = std::size_t(r.minX());
        const std::size_t length = std::size_t(r.width()) * 4;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y) {
            // In a frame 100 wide, a rectangle 5 wide at (10, 2) starts at byte 2 * 400 + 40 = 840
            // and copies 20 bytes per row. Rectangles must lie inside the frame, as nothing here
            // clips them.
            const std::size_t offset = std::size_t(y) * stride + x * 4;
            std::memcpy(frame.data() + offset, m_pixels.get() + offset, length);
        }
    }
}

} // namespace ui
