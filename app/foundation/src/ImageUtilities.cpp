/*
 * Creates altered copies of images and converts between images, bytes and views. Most operations
 * draw into a gfx::ImageRenderer through a closure; masking first tries a row-by-row route and
 * draws only when that does not apply. Masking and trimming work on stored pixels and ignore
 * orientation, while the other drawing operations work in points. Masking, trimming and padding
 * hand the input back when they fail, so the caller keeps a usable image; the others pass on the
 * failure.
 */
#include <foundation/ImageUtilities.h>

#include <core/Logger.h>
#include <core/RunLoop.h>
#include <gfx/BlendMode.h>
#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <gfx/ImageRenderer.h>
#include <gfx/Path.h>
#include <gfx/RowThreads.h>
#include <ui/Application.h>
#include <ui/View.h>
#include <ui/Window.h>

#include "StretchedMask.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

namespace foundation {

namespace ImageUtilities {

namespace {

// The main thread reads the key window's scale afresh on each call, taking 1 when there is no
// window or its scale is not positive. Other threads get the stored value, which is 1 until the
// main thread has called this once.
double mainScreenScale() {
    // Windows belong to the main thread; workers use what it saw last.
    static std::atomic<double> lastSeen{1};
    if (core::RunLoop::isMainThread()) {
        auto window = ui::Application::shared().keyWindow();
        lastSeen.store(window && window->scale() > 0 ? window->scale() : 1);
    }
    return lastSeen.load();
}

// The stored pixels as drawn at one pixel per point, ignoring the orientation.
ImagePtr storedPixels(const gfx::Image& image) {
    return image.withScale(1, gfx::Image::Orientation::Up);
}

core::Expected<ImagePtr> compositeDestinationIn(const gfx::Image& image, const gfx::Image& mask) {
    // Worked out row by row when the stretch allows it (the same bytes as drawing, several times faster).
    if (auto stretched = StretchedMask::apply(image, mask))
        return stretched;
    // Both images are drawn into the full pixel size of the first, so a mask of another size is
    // stretched to fit.
    const gfx::Rect all{0, 0, double(image.pixelWidth()), double(image.pixelHeight())};
    gfx::ImageRenderer renderer(all.size, 1, false);
    auto result = renderer.image([&](gfx::Context& context) {
        context.drawImage(*storedPixels(image), all);
        // DestinationIn keeps what is already on the canvas, scaled by the alpha of what is drawn
        // next. The image therefore has to be drawn first and the mask second.
        context.setBlendMode(gfx::BlendMode::DestinationIn);
        context.drawImage(*storedPixels(mask), all);
    });
    if (!result)
        return core::failure("no-canvas", "compositing failed");
    return result;
}

// The operations that fall back give their argument back when they fail, and say why.
ImagePtr orFallback(core::Expected<ImagePtr> result, const ImagePtr& fallback, const std::string& what) {
    if (result)
        return *std::move(result);
    core::Logger::error(what + ": " + result.error().message);
    return fallback;
}

// Where a format keeps alpha: the byte's offset in a pixel and the pixel's size; none when every
// pixel is opaque.
struct AlphaLayout {
    int offset;
    int stride;
};

std::optional<AlphaLayout> alphaLayout(gfx::Image::Format format) {
    switch (format) {
    case gfx::Image::Format::BGRA8Premultiplied:
    case gfx::Image::Format::RGBA8:
        // Alpha is the fourth byte in both formats; only the colour bytes differ in order.
        return AlphaLayout{3, 4};
    case gfx::Image::Format::A8:
        return AlphaLayout{0, 1};
    case gfx::Image::Format::Gray8:
        break;
    }
    return std::nullopt;
}

// Alpha 0...10 counts as transparent: faint fringes left by matting should not widen the crop.
constexpr std::uint8_t kMinimumAlpha = 11;

// The first of the `count` alpha bytes from `alpha` (every `stride` bytes) that counts as visible,
// or `count` when none does. Blocks of pixels are tested whole first, so the common long runs of
// transparency cost one maximum per byte.
int firstVisible(const std::uint8_t* alpha, int stride, int count) {
    constexpr int kBlock = 32;
    int x = 0;
    for (; x + kBlock <= count; x += kBlock) {
        std::uint8_t most = 0;
        for (int i = 0; i < kBlock; ++i)
            most = std::max(most, alpha[std::size_t(x + i) * stride]);
        // The break leaves x at the start of the block, and the loop below finds the exact pixel.
        // That loop also covers a tail shorter than a block: with a count of 70, two blocks are
        // tested whole and the last 6 pixels singly.
        if (most >= kMinimumAlpha)
            break;
    }
    for (; x < count; ++x)
        if (alpha[std::size_t(x) * stride] >= kMinimumAlpha)
            return x;
    return count;
}

// The same from the end: the last visible one, or −1.
int lastVisible(const std::uint8_t* alpha, int stride, int count) {
    constexpr int kBlock = 32;
    int x = count;
    for (; x - kBlock >= 0; x -= kBlock) {
        std::uint8_t most = 0;
        for (int i = 1; i <= kBlock; ++i)
            most = std::max(most, alpha[std::size_t(x - i) * stride]);
        if (most >= kMinimumAlpha)
            break;
    }
    // x is one past the last unscanned pixel, hence the step back before the first test.
    for (--x; x >= 0; --x)
        if (alpha[std::size_t(x) * stride] >= kMinimumAlpha)
            return x;
    return -1;
}

// The bounding box of the visible pixels, in stored pixels; none when no pixel is visible.
std::optional<gfx::Rect> visibleBounds(const gfx::Image& image) {
    const int width = image.pixelWidth();
    const int height = image.pixelHeight();
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const auto layout = alphaLayout(image.format());
    if (!layout)
        return gfx::Rect(0, 0, width, height);
    auto alpha = [&](int y) { return image.row(y) + layout->offset; };
    // The top and bottom rows stop at the first visible pixel; in between, each row is scanned only
    // outside the columns already known to be kept.
    int top = 0;
    // A result equal to the width means that the row has nothing visible.
    while (top < height && firstVisible(alpha(top), layout->stride, width) == width)
        ++top;
    if (top == height)
        return std::nullopt;
    int bottom = height - 1;
    // Row top is known to hold a visible pixel, so the scan can stop there without testing it
    // again.
    while (bottom > top && firstVisible(alpha(bottom), layout->stride, width) == width)
        --bottom;
    std::mutex mutex;
    int left = width, right = -1;
    // The row ranges may run at the same time. Each gathers its own edges and takes the lock once,
    // at its end, to merge them.
    gfx::forEachRowRange(
        bottom - top + 1,
        [&](int begin, int end) {
            // These start values mean nothing found yet. A range without visible pixels merges
            // them unchanged, which moves neither edge.
            int l = width, r = -1;
            for (int y = top + begin; y < top + end; ++y) {
                const std::uint8_t* row = alpha(y);
                // Only the columns left of l are scanned. When none is visible the call returns l
                // itself, so the edge stays put.
                l = std::min(l, firstVisible(row, layout->stride, l));
                // The scan starts just right of r and its result counts from there. With width 100
                // and r at 59, it covers 40 pixels from column 60, and a hit at 5 moves r to 65.
                const int fromRight =
                    lastVisible(row + std::size_t(r + 1) * layout->stride, layout->stride, width - (r + 1));
                if (fromRight >= 0)
                    r = r + 1 + fromRight;
            }
            std::lock_guard lock(mutex);
            left = std::min(left, l);
            right = std::max(right, r);
        },
        64);
    // Both edges are inclusive, hence the + 1: left 10 and right 19 make a width of 10.
    return gfx::Rect(left, top, right - left + 1, bottom - top + 1);
}

} // namespace

ImagePtr masked(const ImagePtr& image, const gfx::Image& mask) {
    if (!image) {
        core::Logger::error("masked: no image to mask");
        return image;
    }
    return orFallback(compositeDestinationIn(*image, mask), image, "masked: keeping the unmasked image");
}

ImagePtr applyingMaskImage(const ImagePtr& image, const ImagePtr& mask) {
    if (!image) {
        core::Logger::error("applyingMaskImage: no image to mask");
        return image;
    }
    if (!mask) {
        core::Logger::error("applyingMaskImage: no mask image, keeping the unmasked image");
        return image;
    }
    return orFallback(compositeDestinationIn(*image, *mask), image,
                      "applyingMaskImage: keeping the unmasked image");
}

// Null comes back as null, and a wholly transparent image comes back uncut because there is no box
// to cut to. A crop is given the source's scale and orientation again; if cropping fails, the
// source itself is returned.
ImagePtr trimmedToAlpha(const ImagePtr& image) {
    if (!image)
        return image;
    const auto bounds = visibleBounds(*image);
    if (!bounds)
        return image->withScale(image->scale(), image->orientation());
    if (*bounds == gfx::Rect(0, 0, image->pixelWidth(), image->pixelHeight())) {
        // Nothing to cut: the same pixels, shared rather than copied (untagged, like a crop).
        auto whole = image->withScale(image->scale(), image->orientation());
        whole->setTag(std::nullopt);
        return whole;
    }
    auto crop = image->cropped(*bounds);
    if (!crop)
        return image;
    return crop->withScale(image->scale(), image->orientation());
}

// Without a content mode the image is stretched to the whole canvas. With one, the drawn rectangle
// may reach past the canvas and lose its edges, as ScaleAspectFill does when the proportions
// differ.
ImagePtr resized(const gfx::Image& image, gfx::Size size, double scale,
                 std::optional<ui::ContentMode> contentMode) {
    gfx::ImageRenderer renderer(size, scale, !image.hasAlpha());
    const gfx::Rect canvas{0, 0, size.width, size.height};
    return renderer.image([&](gfx::Context& context) {
        context.drawImage(image,
                          contentMode ? rectForContentMode(*contentMode, image.size(), canvas) : canvas);
    });
}

ImagePtr padded(const ImagePtr& image, double margin) {
    if (!image)
        return image;
    // The margin is in pixels: 10 at a scale of 2 becomes 5 points on each side.
    const double inset = margin / image->scale();
    const gfx::Size size = image->size();
    gfx::ImageRenderer renderer({size.width + 2 * inset, size.height + 2 * inset}, image->scale(), false);
    auto result = renderer.image([&](gfx::Context& context) {
        context.drawImage(*image, gfx::Point{inset, inset});
    });
    if (!result) {
        core::Logger::error("padded: nothing to draw into, keeping the unpadded image");
        return image;
    }
    return result;
}

// Direction 1 swaps top and bottom, 0 swaps left and right, and other values do both, which is a
// half turn.
ImagePtr flipped(const gfx::Image& image, int direction) {
    const gfx::Size size = image.size();
    const double sx = direction == 1 ? 1 : -1;
    const double sy = direction == 0 ? 1 : -1;
    gfx::ImageRenderer renderer(size, mainScreenScale(), false);
    return renderer.image([&](gfx::Context& context) {
        // Scaling by −1 mirrors about the origin, so the centre is moved there and back to keep
        // the drawing on the canvas. With width 100 and direction 0, x = 10 goes to −40, then 40,
        // then 90.
        context.translate(size.width / 2, size.height / 2);
        context.scale(sx, sy);
        context.translate(-size.width / 2, -size.height / 2);
        context.drawImage(image, gfx::Point{0, 0});
    });
}

ImagePtr fromColor(const gfx::Color& color, bool ellipse, gfx::Size size, double scale) {
    gfx::ImageRenderer renderer(size, scale > 0 ? scale : mainScreenScale(), false);
    const gfx::Rect rect{0, 0, size.width, size.height};
    return renderer.image([&](gfx::Context& context) {
        context.setFillColor(color);
        context.fillPath(ellipse ? gfx::Path::ellipse(rect) : gfx::Path::rect(rect), gfx::FillRule::NonZero);
    });
}

// Encodes until the data is strictly smaller than the limit or the tries run out, and the last
// attempt is returned even if it is too large. With 3 tries from quality 0.9, the qualities are
// 0.9, 0.81 and 0.729. At least one encoding happens, even with 0 tries.
core::Expected<std::vector<std::uint8_t>> compressedJPEG(const gfx::Image& image, std::size_t limit,
                                                         int tries, double quality) {
    for (;;) {
        auto data = gfx::ImageEncoder::jpeg(image, quality);
        if (!data)
            return core::failure("encoding-failed", "the image could not be encoded as JPEG");
        if (tries < 2 || data->size() < limit)
            return *std::move(data);
        --tries;
        quality *= 0.9;
    }
}

core::Expected<ImagePtr> decoded(std::span<const std::uint8_t> data) {
    if (data.empty())
        return core::failure("no-data", "there is no image data");
    gfx::ImageDecoder::Options options;
    options.scale = mainScreenScale();
    return gfx::ImageDecoder::decode(data, options);
}

// A given size changes only the canvas: the view is still drawn into its own bounds, so it is not
// scaled to fit. When the view yields no snapshot, nothing is drawn and the image stays
// transparent.
ImagePtr snapshotImage(ui::View& view, bool afterScreenUpdates, std::optional<gfx::Size> size, double scale) {
    if (scale <= 0)
        scale = mainScreenScale();
    if (afterScreenUpdates)
        view.layoutIfNeeded();
    const gfx::Rect bounds = view.bounds();
    gfx::ImageRenderer renderer(size.value_or(bounds.standardized().size), scale, false);
    auto hierarchy = view.snapshot(scale);
    return renderer.image([&](gfx::Context& context) {
        if (hierarchy)
            context.drawImage(*hierarchy, bounds);
    });
}

// Negative sizes are made positive first. The modes without scaling keep the content's size and
// only place it, so the result may reach outside the bounds.
gfx::Rect rectForContentMode(ui::ContentMode mode, gfx::Size contentSize, const gfx::Rect& bounds) {
    const gfx::Rect box = bounds.standardized();
    const double cx = box.midX();
    const double cy = box.midY();
    double w = std::abs(contentSize.width);
    double h = std::abs(contentSize.height);
    switch (mode) {
    case ui::ContentMode::ScaleAspectFit:
    case ui::ContentMode::ScaleAspectFill: {
        constexpr double tiny = 0.01;
        // Ratios of near-zero sides would be meaningless or divide by zero, so the result is an
        // empty rectangle at the centre.
        if (box.width() < tiny || box.height() < tiny || w < tiny || h < tiny)
            return {cx, cy, 0, 0};
        const bool contentIsWider = w / h >= box.width() / box.height();
        // Fit takes the smaller of the two factors and Fill the larger. For 200×100 content in a
        // 100×100 box, Fit scales by 0.5 to 100×50 at y = 25, and Fill keeps 200×100 at x = −50.
        const bool byWidth =
            mode == ui::ContentMode::ScaleAspectFit ? contentIsWider : w / h < box.width() / box.height();
        const double factor = byWidth ? box.width() / w : box.height() / h;
        w *= factor;
        h *= factor;
        return {cx - w / 2, cy - h / 2, w, h};
    }
    case ui::ContentMode::Center:
        return {cx - w / 2, cy - h / 2, w, h};
    case ui::ContentMode::Top:
        return {cx - w / 2, box.minY(), w, h};
    case ui::ContentMode::Bottom:
        return {cx - w / 2, box.maxY() - h, w, h};
    case ui::ContentMode::Left:
        return {box.minX(), cy - h / 2, w, h};
    case ui::ContentMode::Right:
        return {box.maxX() - w, cy - h / 2, w, h};
    case ui::ContentMode::TopLeft:
        return {box.minX(), box.minY(), w, h};
    case ui::ContentMode::TopRight:
        return {box.maxX() - w, box.minY(), w, h};
    case ui::ContentMode::BottomLeft:
        return {box.minX(), box.maxY() - h, w, h};
    case ui::ContentMode::BottomRight:
        return {box.maxX() - w, box.maxY() - h, w, h};
    case ui::ContentMode::ScaleToFill:
    case ui::ContentMode::Redraw:
        break;
    }
    return box;
}

} // namespace ImageUtilities

} // namespace foundation
