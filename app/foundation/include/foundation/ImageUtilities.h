#pragma once

#include <gfx/Forward.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>
#include <ui/ContentMode.h>
#include <ui/Forward.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace foundation {

// Image operations shared by the cutout screen, the editor and its panels, the text tools, the AI
// features and the server client. Each one returns a new image and leaves its argument alone.
// Operations that fall back to their argument take and return the shared pointer, so the caller
// gets back the very image it passed (a null argument comes back as null).
//
// "The main screen's scale" below is the key window's scale, 1 when there is no key window; off the
// main thread (where windows cannot be read) it is the scale last seen on the main thread.
// Any thread, except snapshotImage() (main thread).
namespace ImageUtilities {

using ImagePtr = std::shared_ptr<gfx::Image>;

// The image's stored pixels (orientation ignored) with `mask` stretched over them and composited
// destination-in: the image's colours stay where the mask is opaque, scaled by the mask's alpha,
// and vanish where it is transparent. A mask without alpha (grey or opaque) keeps everything.
// Pixel size of the image, scale 1, orientation up. On failure the image itself (logged).
ImagePtr masked(const ImagePtr& image, const gfx::Image& mask);
// The same with a mask that may be absent; the image itself when either is absent.
ImagePtr applyingMaskImage(const ImagePtr& image, const ImagePtr& mask);

// The image cropped to the bounding box of its pixels with alpha above 10 (in stored pixels), with
// the image's scale and orientation. A fully transparent image comes back whole.
ImagePtr trimmedToAlpha(const ImagePtr& image);

// The image drawn into `size` points at `scale`: stretched over the whole size when `contentMode`
// is absent, else into rectForContentMode(mode, image size, (0, 0, size)). Opaque when the image
// has no alpha. Null when the size has no pixels.
ImagePtr resized(const gfx::Image& image, gfx::Size size, double scale,
                 std::optional<ui::ContentMode> contentMode = std::nullopt);

// The image with a transparent border of `margin` pixels on every side (same scale). The image
// itself when nothing could be drawn (logged).
ImagePtr padded(const ImagePtr& image, double margin);

// The image mirrored: 0 left-right, 1 top-bottom, anything else both (a half turn). Same size in
// points, at the main screen's scale.
ImagePtr flipped(const gfx::Image& image, int direction);

// An image of `size` points at `scale` (0: the main screen's scale) filled with `color`, either
// whole or as the inscribed ellipse. Null when the size has no pixels.
ImagePtr fromColor(const gfx::Color& color, bool ellipse, gfx::Size size, double scale);

// JPEG data of the image at `quality`; while it is `limit` bytes or more and tries remain (tries
// above 1), encodes again at 0.9 times the quality. The last encoding is returned even when it is
// still too large. Nothing when encoding fails.
std::optional<std::vector<std::uint8_t>> compressedJPEG(const gfx::Image& image, std::size_t limit, int tries,
                                                        double quality);

// The image in `data` (PNG, JPEG, WebP, GIF's first frame) at the main screen's scale; null for
// no data (an empty span) or data that does not decode.
ImagePtr decoded(std::span<const std::uint8_t> data);

// The view and its subviews drawn into the view's bounds on a canvas of `size` points (the bounds
// size when absent) at `scale` (0: the main screen's scale). With `afterScreenUpdates`, pending
// layout is done first.
ImagePtr snapshotImage(ui::View& view, bool afterScreenUpdates, std::optional<gfx::Size> size, double scale);

// Where content of `contentSize` is shown inside `bounds` under a view content mode.
gfx::Rect rectForContentMode(ui::ContentMode mode, gfx::Size contentSize, const gfx::Rect& bounds);

} // namespace ImageUtilities

} // namespace foundation
