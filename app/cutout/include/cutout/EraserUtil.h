#pragma once

#include <gfx/BitmapContext.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace gfx {
class Color;
class Context;
class Image;
class Path;
} // namespace gfx

namespace cutout {

struct EraserModel;

// The mask bitmap every manual cutout tool edits. Its alpha channel is the mask: opaque keeps the
// photo, transparent removes it; the colour channels carry no meaning. Pixels are premultiplied
// BGRA, rows packed, the first row at the top; drawing coordinates are bitmap pixels with the
// origin at the top-left and y down. Main thread (or one thread at a time).
class EraserUtil {
    struct Token {};

public:
    // The bitmap size for a photo of `photoSize` points: 512 pixels on the longer side, the other
    // side in proportion (fractions dropped) but at least 1 pixel. None when the photo has no area.
    static std::optional<gfx::Size> bitmapSize(gfx::Size photoSize);

    // A bitmap of `width` × `height` pixels (fractions dropped), filled with `color` unless it is
    // the clear colour (which leaves it transparent). Null, with "Unable to create bitmap context"
    // logged, when a side is under one pixel or the memory cannot be had.
    static std::unique_ptr<EraserUtil> create(const gfx::Color& color, double width, double height);

    // Through create() only (the token is private).
    EraserUtil(Token, int width, int height);
    ~EraserUtil();
    EraserUtil(const EraserUtil&) = delete;
    EraserUtil& operator=(const EraserUtil&) = delete;

    int pixelsWide() const { return m_bitmap.width(); }
    int pixelsHigh() const { return m_bitmap.height(); }
    // The raw bytes, 4 × pixelsWide × pixelsHigh, with everything drawn so far.
    std::span<std::uint8_t> bitmapData() {
        m_bitmap.flush();
        return m_bitmap.data();
    }
    gfx::Context& context() { return m_bitmap.context(); }

    // An image of the bitmap: one pixel per bitmap pixel, scale 1.
    std::shared_ptr<gfx::Image> image();

    // Sets the blend mode to normal. With an image: clears the bitmap and draws the image
    // stretched over all of it, upright (so its alpha is copied, not blended). Without one: fills
    // opaque black.
    void reset(const gfx::Image* image);
    // Keeps only the pixels inside `path` (non-zero winding) and returns the new image; outside
    // becomes transparent. Null, and nothing changes, when no image can be taken of the bitmap.
    std::shared_ptr<gfx::Image> clip(const gfx::Path& path);
    // Stamps one stroke segment (see EraserModel) and returns the bitmap's image. Stamps are
    // spaced 3 ÷ 43.36 of the stroke size apart from the segment's start; the end point is left
    // for the next segment. Nothing is stamped without a brush image, without either point, with
    // a zero-length segment or with a stroke size of 0 or less.
    std::shared_ptr<gfx::Image> draw(const EraserModel& model);
    // The same stamping without taking an image, for callers that read bitmapData() themselves.
    // Returns the pixels it may have changed (integral, inside the bitmap; empty when none).
    gfx::Rect stamp(const EraserModel& model);

private:
    gfx::BitmapContext m_bitmap;
};

} // namespace cutout
