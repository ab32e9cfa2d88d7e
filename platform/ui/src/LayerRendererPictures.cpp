#include "LayerRendererParts.h"

#include <gfx/ImageRenderer.h>

#include <algorithm>
#include <cmath>
#include <optional>

// LayerRenderer: rasterized layers, shown from the pictures they keep.
namespace ui {

using namespace layer_rendering;

void LayerRenderer::Pass::renderRasterized(Layer& layer, const LayerState& s) {
    if (cull && !mayInk(layer))
        return;
    const gfx::Rect ink = inkExtent(layer, s);
    if (ink.isNull() || ink.isEmpty())
        return;
    const gfx::AffineTransform parent = context.ctm();
    const gfx::AffineTransform toPixels = parent.concatenating(gfx::AffineTransform::scale(scale, scale));
    const gfx::Rect whole = toPixels.apply(s.toSuperlayer().apply(ink)).integral();
    const gfx::Rect shown = deviceClip ? whole.intersection(*deviceClip) : whole;
    if (shown.isNull() || shown.isEmpty())
        return;
    if (cull && !shown.intersects(toPixels.apply(context.clipBoundingBox())))
        return;
    const gfx::Rect pixels = plannedPixels(whole);
    const gfx::UserInterfaceStyle style = context.userInterfaceStyle();
    auto& cache = layer.m_rasterCache;
    const bool sameLook = cache && cache->scale == scale && cache->treeVersion == layer.m_treeVersion &&
                          cache->changeCount == layer.m_changeCount && cache->generation == generation &&
                          cache->style == style;
    // Moved only by a superlayer's move of whole device pixels (a scrolled grid), a layer looks the
    // same: its picture moves with it when it holds every pixel needed there.
    const bool shifted = sameLook && shiftedByWholePixels(cache->parent, parent);
    if (shifted && !cache->direct && cache->parent != parent)
        movePicture(*cache, parent, pixels);
    const bool valid = sameLook && cache->pixels == pixels && cache->parent == parent;
    // A picture made again for a new generation (a full frame) is no change of the layer's own, nor
    // is a shift of one drawn directly in the last frame, when its picture can hold all of it.
    const bool changed =
        !valid && cache && cache->generation == generation && !(shifted && cache->direct && pixels == whole);
    // What a picture, or a direct drawing, is made from.
    const auto madeFrom = [&] {
        auto made = std::make_shared<Layer::RasterCache>();
        made->parent = parent;
        made->scale = scale;
        made->generation = generation;
        made->style = style;
        if (changed)
            made->changes.mark(frame);
        return made;
    };
    if (changed && cache->changes.before(frame) && movesOnly(layer, s, *cache, parent, style)) {
        // Shown from the picture made at the start of the run, moved to where the layer is now: one
        // resampling of a picture in window pixels instead of drawing everything in it again.
        auto record = std::make_shared<Layer::RasterCache>(*cache);
        record->direct = true;
        record->changes.mark(frame);
        record->changeCount = layer.m_changeCount;
        record->pixels = drawnPixels(layer, s, toPixels, pixels);
        const gfx::AffineTransform pictureToSuperlayer =
            gfx::AffineTransform::translation(record->origin.x, record->origin.y)
                .concatenating(gfx::AffineTransform::scale(1 / scale, 1 / scale))
                .concatenating(record->placement.concatenating(parent).inverted())
                .concatenating(s.toSuperlayer());
        context.save();
        const gfx::Image& image = *record->image;
        // A straight picture (a pinch scales and moves) is sampled only where it holds ink: a cut-out
        // subject leaves most of its box transparent.
        const gfx::AffineTransform toDevice = pictureToSuperlayer.concatenating(toPixels);
        constexpr double kStraight = 1e-9;
        if (std::abs(toDevice.b) < kStraight && std::abs(toDevice.c) < kStraight && toDevice.a > 0 &&
            toDevice.d > 0) {
            if (!record->ink)
                record->ink = std::make_shared<const PictureInk>(image);
            const auto bands = record->ink->bands(toDevice);
            if (bands.empty()) {
                context.restore();
                cache = std::move(record);
                if (counters)
                    ++counters->picturesMoved;
                return;
            }
            context.clipToPixels(bands);
        }
        context.concat(pictureToSuperlayer);
        context.drawImage(image, {0, 0, double(image.pixelWidth()), double(image.pixelHeight())});
        context.restore();
        cache = std::move(record);
        if (counters)
            ++counters->picturesMoved;
        return;
    }
    if (changed && cache->changes.before(frame)) {
        auto record = madeFrom();
        record->direct = true;
        renderUnkept(layer, s, true);
        if (counters)
            ++counters->drawnDirectly;
        record->treeVersion = layer.m_treeVersion;
        record->changeCount = layer.m_changeCount;
        record->pixels = drawnPixels(layer, s, toPixels, pixels);
        cache = std::move(record);
        return;
    }
    if (!valid || cache->direct) {
        auto fresh = madeFrom();
        fresh->pixels = pixels;
        const int x = int(pixels.minX());
        const int y = int(pixels.minY());
        const int w = int(pixels.width());
        const int h = int(pixels.height());
        std::vector<std::uint8_t> bytes(std::size_t(w) * std::size_t(h) * 4, 0);
        {
            gfx::Context picture(bytes.data(), w, h, w * 4, scale);
            picture.setUserInterfaceStyle(style);
            picture.setLevelReadyHandler(context.levelReadyHandler());
            picture.translate(-x / scale, -y / scale);
            picture.concat(parent);
            Pass inner{picture, scale, time, presentation};
            inner.cull = true;
            inner.counters = counters;
            inner.retain = true;
            inner.insideRaster = true;
            inner.renderLayer(layer, true);
        }
        // Drawing may have changed what it was made from (a backing image made on the way, or a
        // layer found to draw nothing, whose bounds then hold no ink).
        fresh->treeVersion = layer.m_treeVersion;
        fresh->changeCount = layer.m_changeCount;
        fresh->origin = pixels.origin;
        fresh->pixels = drawnPixels(layer, s, toPixels, pixels);
        fresh->placement = s.toSuperlayer();
        fresh->opacity = s.opacity;
        fresh->whole = pixels == whole;
        fresh->image = gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, w, h, std::move(bytes));
        keepInk(*fresh);
        cache = std::move(fresh);
        if (counters)
            ++counters->rasterized;
    }
    if (cache->image)
        context.drawImagePixels(*cache->image, int(cache->origin.x), int(cache->origin.y));
}

gfx::Rect LayerRenderer::Pass::plannedPixels(const gfx::Rect& whole) const {
    if (!deviceClip)
        return whole;
    constexpr double kWholeShare = 0.25;
    const double screen = deviceClip->width() * deviceClip->height();
    return whole.width() * whole.height() <= screen * kWholeShare ? whole : whole.intersection(*deviceClip);
}

std::optional<gfx::Point> LayerRenderer::Pass::wholePixelShift(const gfx::AffineTransform& from,
                                                               const gfx::AffineTransform& to) const {
    if (from.a != to.a || from.b != to.b || from.c != to.c || from.d != to.d)
        return std::nullopt;
    const gfx::Point shift{(to.tx - from.tx) * scale, (to.ty - from.ty) * scale};
    const gfx::Point rounded{std::round(shift.x), std::round(shift.y)};
    constexpr double kWhole = 1e-6;
    if (!(std::abs(shift.x - rounded.x) < kWhole && std::abs(shift.y - rounded.y) < kWhole))
        return std::nullopt;
    return rounded;
}

void LayerRenderer::Pass::movePicture(Layer::RasterCache& picture, const gfx::AffineTransform& parent,
                                      const gfx::Rect& pixels) const {
    const auto shift = wholePixelShift(picture.parent, parent);
    if (!shift)
        return;
    if (picture.image) {
        const gfx::Rect held{picture.origin.x + shift->x, picture.origin.y + shift->y,
                             double(picture.image->pixelWidth()), double(picture.image->pixelHeight())};
        if (pixels.intersection(held) != pixels)
            return;
        picture.origin = held.origin;
    }
    picture.parent = parent;
    picture.pixels = pixels;
}

void LayerRenderer::Pass::keepInk(Layer::RasterCache& picture) {
    if (!picture.image)
        return;
    const int w = picture.image->pixelWidth();
    const int h = picture.image->pixelHeight();
    const gfx::Rect made{picture.origin.x, picture.origin.y, double(w), double(h)};
    const gfx::Rect ink = picture.pixels.intersection(made);
    if (ink.isNull() || ink.isEmpty() || ink == made)
        return;
    const int x0 = int(ink.minX() - made.minX());
    const int y0 = int(ink.minY() - made.minY());
    const int x1 = int(ink.maxX() - made.minX());
    const int y1 = int(ink.maxY() - made.minY());
    const std::uint8_t* bytes = picture.image->pixels().data();
    const auto empty = [&](int y, int from, int to) {
        const std::uint8_t* row = bytes + (std::size_t(y) * w + from) * 4;
        return std::all_of(row, row + std::size_t(to - from) * 4, [](std::uint8_t b) { return b == 0; });
    };
    for (int y = 0; y < h; ++y) {
        const bool inside = y >= y0 && y < y1;
        if (!(inside ? empty(y, 0, x0) && empty(y, x1, w) : empty(y, 0, w)))
            return;
    }
    auto cropped = picture.image->cropped({double(x0), double(y0), double(x1 - x0), double(y1 - y0)});
    if (!cropped)
        return;
    picture.image = std::move(cropped);
    picture.origin = ink.origin;
}

} // namespace ui
