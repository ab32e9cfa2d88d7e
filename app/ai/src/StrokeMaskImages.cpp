/*
 * Keeps two images of one pixel bitmap, each slot with its own record of what it lacks. A call to
 * next adds the changed rectangle to both records and returns the front image if that is still
 * current. Otherwise it brings the back slot up to date, clears that slot's record and swaps the
 * two.
 */
#include "StrokeMaskImages.h"

#include <gfx/Image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace ai {

void StrokeMaskImages::reset() {
    for (Slot& slot : m_slots) {
        slot.whole = true;
        slot.stale = gfx::Rect::null();
    }
}

// Both slots collect the change, because an update clears the record of just the slot it writes;
// the other still lacks these pixels when its turn comes.
void StrokeMaskImages::markChanged(const gfx::Rect& changed) {
    if (changed.isNull() || changed.isEmpty())
        return;
    for (Slot& slot : m_slots)
        slot.stale = slot.stale.isNull() ? changed : slot.stale.unionWith(changed);
}

std::shared_ptr<gfx::Image> StrokeMaskImages::next(std::span<const std::uint8_t> bitmap, int width,
                                                   int height, const gfx::Rect& changed) {
    const std::size_t rowBytes = std::size_t(width) * 4;
    if (width <= 0 || height <= 0 || bitmap.size() < rowBytes * std::size_t(height))
        return nullptr;
    markChanged(changed);
    Slot& front = m_slots[std::size_t(m_front)];
    const auto fits = [&](const Slot& slot) {
        return slot.image && slot.image->pixelWidth() == width && slot.image->pixelHeight() == height &&
               slot.image->format() == gfx::Image::Format::BGRA8Premultiplied;
    };
    if (fits(front) && !front.whole && front.stale.isNull())
        return front.image;

    Slot& back = m_slots[std::size_t(1 - m_front)];
    std::span<std::uint8_t> pixels =
        fits(back) ? gfx::Image::exclusivePixels(back.image) : std::span<std::uint8_t>{};
    // Empty pixels mean the back image is missing, has another size or format, or is not
    // exclusively held. If making a new one fails, the front index and both records stay as they
    // are, so a later call can try again.
    if (pixels.empty()) {
        try {
            back.image = gfx::Image::fromPixels(gfx::Image::Format::BGRA8Premultiplied, width, height,
                                                bitmap.first(rowBytes * std::size_t(height)));
        } catch (const std::bad_alloc&) {
            back.image = nullptr;
        }
        if (!back.image)
            return nullptr;
        m_copiedBytes += rowBytes * std::size_t(height);
    } else if (back.whole) {
        std::memcpy(pixels.data(), bitmap.data(), rowBytes * std::size_t(height));
        m_copiedBytes += rowBytes * std::size_t(height);
    } else if (!back.stale.isNull()) {
        // Rounds outward so that partly covered pixels are copied too, then clamps to the bitmap:
        // minX 10.4 and maxX 20.2 give columns 10 through 20, which is 44 bytes per row.
        const int left = std::clamp(int(std::floor(back.stale.minX())), 0, width);
        const int right = std::clamp(int(std::ceil(back.stale.maxX())), 0, width);
        const int top = std::clamp(int(std::floor(back.stale.minY())), 0, height);
        const int bottom = std::clamp(int(std::ceil(back.stale.maxY())), 0, height);
        const std::size_t span = std::size_t(right - left) * 4;
        for (int y = top; y < bottom && span > 0; ++y) {
            const std::size_t at = std::size_t(y) * rowBytes + std::size_t(left) * 4;
            std::memcpy(pixels.data() + at, bitmap.data() + at, span);
        }
        m_copiedBytes += span * std::size_t(std::max(0, bottom - top));
    }
    back.whole = false;
    back.stale = gfx::Rect::null();
    m_front = 1 - m_front;
    return back.image;
}

} // namespace ai
