#pragma once

#include <gfx/Forward.h>
#include <gfx/Rect.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace ai {

// The stroke bitmap as images for the mask view, without copying the whole bitmap on every move.
// Two images take turns on screen; the one about to go up is brought up to date only where the
// bitmap changed since it was last shown, written in place because nothing else holds it by then.
// An image still held elsewhere when its turn comes (the owner kept it, a smaller level is being
// made of it) is left alone and replaced by a whole copy. Main thread.
class StrokeMaskImages {
public:
    // For a new bitmap: the next image is copied whole.
    void reset();

    // The image of `bitmap` (`width` × `height` premultiplied BGRA pixels, rows packed) after the
    // pixels in `changed` were redrawn: the image on screen when nothing changed since it went up,
    // else the other one, updated. Null when no image can be made.
    std::shared_ptr<gfx::Image> next(std::span<const std::uint8_t> bitmap, int width, int height,
                                     const gfx::Rect& changed);

    // Bytes copied from the bitmap so far (for measuring).
    std::uint64_t copiedBytes() const { return m_copiedBytes; }

private:
    struct Slot {
        std::shared_ptr<gfx::Image> image;
        // What the image lacks of the bitmap, in pixels; whole = all of it.
        gfx::Rect stale{gfx::Rect::null()};
        bool whole{true};
    };

    void markChanged(const gfx::Rect& changed);

    std::array<Slot, 2> m_slots;
    int m_front{0};
    std::uint64_t m_copiedBytes{0};
};

} // namespace ai
