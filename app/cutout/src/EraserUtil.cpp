/*
 * Edits a cut-out mask held in a bitmap, where alpha says how much of the photo stays. bitmapSize
 * works out the dimensions that create then allocates, and every later edit changes that same
 * bitmap in place. Callers see the result through snapshots from image; stamp instead reports the
 * rectangle it touched, and draw is stamp followed by a snapshot. Edits use bitmap pixel
 * coordinates, so points and paths have to be converted before they arrive here.
 */
#include <cutout/EraserUtil.h>

#include <cutout/EraserModel.h>

#include <core/Logger.h>

#include <gfx/BlendMode.h>
#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/Path.h>
#include <gfx/Rect.h>

#include <cmath>
#include <limits>

namespace cutout {

namespace {

// Length in pixels of the bitmap's longer side, whatever the photo's resolution.
constexpr double kLongSide = 512;
// Stamp spacing as a share of the stroke size.
constexpr double kStampSpacing = 3 / 43.36;

} // namespace

// Fits the photo's proportions into kLongSide and rounds down. A 4000 by 2000 photo has aspect 2
// and gives 512 by 256; 1000 by 2000 has aspect 0.5 and gives 256 by 512.
std::optional<gfx::Size> EraserUtil::bitmapSize(gfx::Size photoSize) {
    // The comparisons are negated so that NaN, which fails every comparison, is rejected along
    // with zero and negative sides.
    if (!(photoSize.width > 0) || !(photoSize.height > 0) || !std::isfinite(photoSize.width) ||
        !std::isfinite(photoSize.height))
        return std::nullopt;
    const double aspect = photoSize.width / photoSize.height;
    const double width = std::floor(aspect > 1 ? kLongSide : kLongSide * aspect);
    const double height = std::floor(aspect > 1 ? kLongSide / aspect : kLongSide);
    // A very long photo keeps a one-pixel side rather than losing its bitmap.
    return gfx::Size{std::max(1.0, width), std::max(1.0, height)};
}

// Returns null when the size is below one pixel, too large or cannot be allocated. The area limit
// is a quarter of the int range because each pixel takes four bytes; the product is formed in
// double, so it cannot overflow before the check.
std::unique_ptr<EraserUtil> EraserUtil::create(const gfx::Color& color, double width, double height) {
    constexpr double kLimit = std::numeric_limits<int>::max() / 4;
    if (!(width >= 1) || !(height >= 1) || width * height > kLimit) {
        core::Logger::error("Unable to create bitmap context");
        return nullptr;
    }
    auto util = std::make_unique<EraserUtil>(Token{}, int(width), int(height));
    if (!util->m_bitmap.isValid()) {
        core::Logger::error("Unable to create bitmap context");
        return nullptr;
    }
    if (!(color == gfx::Color::clear())) {
        auto& context = util->context();
        context.setFillColor(color);
        context.fillAll();
    }
    return util;
}

EraserUtil::EraserUtil(Token, int width, int height)
    : m_bitmap(width, height, gfx::BitmapContext::ByteLayout::BGRAPremultipliedFirst) {}

EraserUtil::~EraserUtil() = default;

std::shared_ptr<gfx::Image> EraserUtil::image() {
    return m_bitmap.makeImage();
}

// Replaces the whole mask. The old pixels are cleared before an image is drawn, since Normal
// blending would let them show through its transparent parts. Null means a fully opaque mask.
void EraserUtil::reset(const gfx::Image* image) {
    auto& context = this->context();
    context.setBlendMode(gfx::BlendMode::Normal);
    const gfx::Rect all{0, 0, double(pixelsWide()), double(pixelsHigh())};
    if (image) {
        context.clearRect(all);
        context.drawImage(*image, all);
    } else {
        context.setFillColor(gfx::Color::black());
        context.fillRect(all);
    }
}

// Keeps only what lies inside the path, given in bitmap coordinates. The snapshot comes first
// because the bitmap is then emptied, and the clearing precedes the clip because a clip would
// confine it to the path.
std::shared_ptr<gfx::Image> EraserUtil::clip(const gfx::Path& path) {
    auto before = image();
    if (!before)
        return nullptr;
    auto& context = this->context();
    const gfx::Rect all{0, 0, double(pixelsWide()), double(pixelsHigh())};
    context.save();
    context.clearRect(all);
    context.clip(path, gfx::FillRule::NonZero);
    context.drawImage(*before, all);
    context.restore();
    return image();
}

std::shared_ptr<gfx::Image> EraserUtil::draw(const EraserModel& model) {
    stamp(model);
    return image();
}

// Draws the stroke image repeatedly from lastPoint towards currentPoint and returns the changed
// area, empty if nothing was drawn. Two equal points draw nothing. The model is not advanced here,
// so the caller moves lastPoint on.
gfx::Rect EraserUtil::stamp(const EraserModel& model) {
    if (!model.strokeImage || !model.lastPoint || !model.currentPoint || !(model.strokeSize > 0))
        return {};
    const gfx::Point from = *model.lastPoint;
    const gfx::Point delta = *model.currentPoint - from;
    const double distance = std::hypot(delta.x, delta.y);
    if (!(distance > 0) || !std::isfinite(distance))
        return {};

    auto& context = this->context();
    context.save();
    // Stamps overlap heavily, so half strength still builds up: three erasing stamps at 0.5 over
    // one opaque pixel leave 0.125 of its alpha.
    context.setAlpha(model.strokeOpacity < 0.1 ? 1.0 : 0.5);
    // Repair restores alpha wherever the stamp covers; erase takes the stamp's alpha away.
    context.setBlendMode(model.isRepair ? gfx::BlendMode::Overlay : gfx::BlendMode::DestinationOut);
    const double size = model.strokeSize;
    const double step = size * kStampSpacing;
    gfx::Point last = from;
    // Counted rather than accumulated so the last stamp does not drift past the end.
    for (long i = 0;; ++i) {
        const double l = double(i) * step;
        // The end point itself is left out, so a following segment that starts there does not
        // stamp it twice. With a stroke size of 43.36 the step is about 3, and a distance of 10
        // gets stamps at 0, 3, 6 and 9.
        if (!(l < distance))
            break;
        last = from + delta * (l / distance);
        context.drawImage(*model.strokeImage, gfx::Rect{last.x - size / 2, last.y - size / 2, size, size});
    }
    context.restore();
    // Every stamp lies between the first and the last centre; one pixel more for the filtering.
    const double left = std::floor(std::min(from.x, last.x) - size / 2 - 1);
    const double top = std::floor(std::min(from.y, last.y) - size / 2 - 1);
    const double right = std::ceil(std::max(from.x, last.x) + size / 2 + 1);
    const double bottom = std::ceil(std::max(from.y, last.y) + size / 2 + 1);
    const gfx::Rect touched = gfx::Rect{left, top, right - left, bottom - top}.intersection(
        gfx::Rect{0, 0, double(pixelsWide()), double(pixelsHigh())});
    return touched.isNull() ? gfx::Rect{} : touched;
}

} // namespace cutout
