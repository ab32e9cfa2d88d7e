#include "LayerRenderer.h"
#include "PictureInk.h"
#include "StretchedShadow.h"

#include <ui/Layer.h>

#include <core/RunLoop.h>

#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>
#include <gfx/MaskCache.h>
#include <gfx/RoundedRectFill.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <unordered_map>

#include <sys/mman.h>

namespace ui {

// The last two window frames (numbered per tree) in which a kept image was made anew: whether it changed
// in the frame being drawn, and in the one before, is told from them without visiting every layer at each
// frame's start.
struct KeptImageFrames {
    std::uint64_t last{0};
    std::uint64_t prior{0};
    void mark(std::uint64_t frame) {
        if (last != frame) {
            prior = last;
            last = frame;
        }
    }
    bool in(std::uint64_t frame) const { return last == frame; }
    bool before(std::uint64_t frame) const {
        return last == frame - 1 || (last == frame && prior == frame - 1);
    }
};

namespace {

// The frames begun so far of a tree (see LayerRenderer::beginFrame), and its root, whose place a tree made
// later may take. A tree drawn before any frame begins is in frame 2, and the first frame begun is 3: what
// changed before it changed in the frame before. (No image is made anew in frame 0 or 1: the numbers a fresh
// image holds.)
struct TreeFrames {
    std::weak_ptr<const Object> root;
    std::uint64_t frame{2};
};

std::unordered_map<const Layer*, TreeFrames>& framesBegun() {
    thread_local std::unordered_map<const Layer*, TreeFrames> frames;
    return frames;
}

// The frame being drawn of the tree that holds `layer`.
std::uint64_t frameOf(const Layer& layer) {
    const Layer* root = &layer;
    while (root->superlayer())
        root = root->superlayer();
    const auto& frames = framesBegun();
    const auto found = frames.find(root);
    return found == frames.end() || found->second.root.expired() ? 2 : found->second.frame;
}

} // namespace

// The shadow image of a layer and what it was made from.
struct Layer::ShadowCache {
    std::shared_ptr<gfx::Image> image;
    gfx::Rect rect; // where the image goes, in the layer's bounds space (before the offset)
    std::optional<gfx::Path> path;
    std::uint64_t treeVersion{0};
    gfx::Rect bounds;
    double radius{0};
    gfx::Color color;
    double scale{0};
    // The window frames it was made anew in (see LayerRenderer::beginFrame).
    KeptImageFrames changes;
    // Made at a lower resolution than `scale`, for a frame of a run of changes.
    bool reduced{false};
    // What a shape that stretches (see Layer::stretchableShape) was drawn from when the image was made ...
    struct Shape {
        Layer::StretchableShape shape;
        gfx::Color fill;
        gfx::Color stroke;
        double lineWidth{0};
        bool same(const Shape& other) const {
            return shape.corner == other.shape.corner && shape.look == other.shape.look &&
                   fill == other.fill && stroke == other.stroke && lineWidth == other.lineWidth;
        }
    };
    std::optional<Shape> shape;
    // ... and the image cut to be stretched to the shape's other sizes, for the frames of a run of
    // changes of its size: drawn so, the shadow is made anew in the first frame without a change.
    std::shared_ptr<const StretchedShadow> stretch;
    bool stretched{false};
};

// The kept picture of a rasterized layer and what it was made from.
struct Layer::RasterCache {
    std::shared_ptr<gfx::Image> image; // null when the layer drew nothing there
    gfx::Point origin;                 // the device pixel of its first one
    gfx::Rect pixels;                  // the device pixels it must cover
    gfx::AffineTransform parent;       // the superlayer's space to the base space
    double scale{0};
    std::uint64_t treeVersion{0};
    std::uint64_t changeCount{0};
    std::uint64_t generation{0};
    gfx::UserInterfaceStyle style{gfx::UserInterfaceStyle::Light};
    // The window frames what it was made from changed in (see LayerRenderer::beginFrame). A layer that
    // changes frame after frame (dragged, pinched) is drawn directly: a picture made for one frame only
    // costs its buffer, its clearing and one more composite.
    KeptImageFrames changes;
    // The last frame drew the layer directly (no image); the first frame without a change makes the
    // picture again.
    bool direct{false};
    // Where the layer sat in its superlayer and how opaque it was when the picture was made, and whether
    // the picture holds all of its ink: a layer that only moves, turns or scales frame after frame (a
    // pinch) shows its picture through the change of place until it stops.
    gfx::AffineTransform placement;
    double opacity{1};
    bool whole{false};
    // Where the picture holds ink, found when it is first shown moved.
    std::shared_ptr<const PictureInk> ink;
};

namespace {

// Zeroed memory that costs nothing until written. Large blocks are mapped from the kernel every time:
// once the allocator has raised its own mapping threshold (it does after freeing a large block) it
// serves them from the heap and clears them first.
class ZeroedMemory {
public:
    explicit ZeroedMemory(std::size_t bytes) : m_bytes(bytes) {
        constexpr std::size_t mappedFrom = 256 * 1024;
        if (bytes >= mappedFrom) {
            void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages != MAP_FAILED) {
                m_data = static_cast<std::uint8_t*>(pages);
                m_mapped = true;
            }
        }
        if (!m_data)
            m_data = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
        if (!m_data)
            throw std::bad_alloc();
    }
    ~ZeroedMemory() {
        if (m_mapped)
            munmap(m_data, m_bytes);
        else
            std::free(m_data);
    }
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;
    std::uint8_t* get() const { return m_data; }

private:
    std::uint8_t* m_data{nullptr};
    std::size_t m_bytes;
    bool m_mapped{false};
};

// Draws into zeroed memory and makes an image of it only when something was drawn. Large blocks are
// fresh pages that stay untouched when nothing is drawn: most layers draw nothing (a view that does
// not draw learns it only by being asked), and clearing a backing image as big as the screen just to
// learn that costs more than the rest of a first frame.
std::shared_ptr<gfx::Image> drawIfAny(const gfx::ImageRenderer& renderer,
                                      const std::function<bool(gfx::Context&)>& draw) {
    const int w = renderer.pixelWidth();
    const int h = renderer.pixelHeight();
    if (w <= 0 || h <= 0)
        return nullptr;
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    const ZeroedMemory memory(bytes);
    bool drew = false;
    {
        gfx::Context context(memory.get(), w, h, w * 4, renderer.scale());
        drew = draw(context);
    }
    if (!drew)
        return nullptr;
    auto image = gfx::Image::fromPixels(gfx::Image::Format::BGRA8Premultiplied, w, h,
                                        std::span<const std::uint8_t>(memory.get(), bytes));
    return image ? image->withScale(renderer.scale(), gfx::Image::Orientation::Up) : nullptr;
}

gfx::Rect gravityRect(ContentsGravity gravity, const gfx::Rect& b, gfx::Size image) {
    double iw = image.width, ih = image.height;
    if (gravity == ContentsGravity::Resize || iw <= 0 || ih <= 0)
        return b;
    if (gravity == ContentsGravity::ResizeAspect || gravity == ContentsGravity::ResizeAspectFill) {
        double sx = b.size.width / iw, sy = b.size.height / ih;
        double s = gravity == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        iw *= s;
        ih *= s;
        return {b.midX() - iw / 2, b.midY() - ih / 2, iw, ih};
    }
    double x = b.midX() - iw / 2, y = b.midY() - ih / 2;
    switch (gravity) {
    case ContentsGravity::Top:
    case ContentsGravity::TopLeft:
    case ContentsGravity::TopRight:
        y = b.minY();
        break;
    case ContentsGravity::Bottom:
    case ContentsGravity::BottomLeft:
    case ContentsGravity::BottomRight:
        y = b.maxY() - ih;
        break;
    default:
        break;
    }
    switch (gravity) {
    case ContentsGravity::Left:
    case ContentsGravity::TopLeft:
    case ContentsGravity::BottomLeft:
        x = b.minX();
        break;
    case ContentsGravity::Right:
    case ContentsGravity::TopRight:
    case ContentsGravity::BottomRight:
        x = b.maxX() - iw;
        break;
    default:
        break;
    }
    return {x, y, iw, ih};
}

// The context of a pass that only measures (extents, coverage): it is never drawn into nor has its state
// changed, so one serves every such pass of a thread instead of a surface made for each frame's walk.
gfx::Context& measuringContext() {
    thread_local std::uint8_t pixel[4] = {};
    thread_local gfx::Context context(pixel, 1, 1, 4);
    return context;
}

gfx::Path boundsShape(const LayerState& s) {
    gfx::Rect b = s.bounds.standardized();
    return s.cornerRadius > 0 ? gfx::Path::roundedRect(b, s.cornerRadius) : gfx::Path::rect(b);
}

} // namespace

struct LayerRenderer::Pass {
    gfx::Context& context;
    double scale;
    double time;
    bool presentation;
    // Painting stops on reaching this layer (see renderBeneath).
    const Layer* stopAt{nullptr};
    bool stopped{false};
    // Painting starts on reaching this layer (see renderTreeFrom): what comes before it is passed over,
    // and its superlayers only lend it their places and clips.
    const Layer* startAt{nullptr};
    bool started{true};
    // Layers painting nothing inside the clip are left out.
    bool cull{false};
    Counters* counters{nullptr};
    // Window frames keep the pictures of rasterized layers (see Layer::shouldRasterize) ...
    bool retain{false};
    // ... except inside one being drawn into its picture.
    bool insideRaster{false};
    // The target's pixels, which bound the pictures' size. Ancestors' clips apply when a picture is
    // composited, not to the picture: one that moves or changes size leaves it as it is.
    std::optional<gfx::Rect> deviceClip{};
    // Pictures made in another generation are made again (see renderTree).
    std::uint64_t generation{0};
    // What is known of the layers' ink inside the clip (see renderTree).
    const InkCheck* inks{nullptr};
    // The window frame being drawn, of the tree drawn (see LayerRenderer::beginFrame).
    std::uint64_t frame{2};

    // False when the layer is known to put no ink inside the clip, true when it is known to or not known.
    bool mayInk(const Layer& layer) const {
        if (!inks || !*inks)
            return true;
        return (*inks)(layer).value_or(true);
    }
    std::optional<bool> knownInk(const Layer& layer) const {
        if (!inks || !*inks)
            return std::nullopt;
        return (*inks)(layer);
    }

    // Whether an animation of the layer's own runs at the pass's time.
    bool animatingNow(const Layer& layer) const {
        return presentation &&
               std::any_of(layer.m_animations.begin(), layer.m_animations.end(),
                           [&](const auto& a) { return !a.stopped && a.animation->endTime() > time; });
    }

    LayerState stateOf(const Layer& layer) const {
        return presentation ? layer.presentation(time) : layer.model();
    }

    void renderLayer(Layer& layer, bool applyGeometry) {
        if (stopped || &layer == stopAt) {
            stopped = true;
            return;
        }
        if (!started) {
            if (&layer == startAt)
                started = true;
            else if (!startAt->isDescendant(layer))
                return;
        }
        if (layer.isHidden())
            return;
        LayerState s = stateOf(layer);
        if (s.opacity <= 0.001)
            return;
        if (applyGeometry && retain && !insideRaster && rasterizes(layer)) {
            renderRasterized(layer, s);
            return;
        }
        renderUnkept(layer, s, applyGeometry);
    }

    // Draws the layer itself, not from a kept picture.
    void renderUnkept(Layer& layer, const LayerState& s, bool applyGeometry) {
        context.save();
        if (applyGeometry)
            context.concat(s.toSuperlayer());
        else
            context.translate(-s.bounds.origin.x, -s.bounds.origin.y);
        if (cull && started) {
            const std::optional<bool> known = knownInk(layer);
            const bool skip = known ? !*known : [&] {
                const gfx::Rect extent = paintedExtent(layer, s);
                return extent.isNull() || !extent.intersects(context.clipBoundingBox());
            }();
            if (skip) {
                context.restore();
                return;
            }
        }
        if (counters && started)
            ++counters->layersDrawn;
        const Layer* imageMask = layer.m_mask && isImageMask(*layer.m_mask) ? layer.m_mask.get() : nullptr;
        // A layer that only shows its contents image needs no group for its opacity.
        bool direct = !layer.m_mask && s.opacity < 1 && onlyContents(layer, s);
        bool group = (s.opacity < 1 && !direct) || layer.m_mask;
        if (group) {
            // A group is as big as the clip: keep it to what this layer can cover.
            gfx::Rect extent = paintedExtent(layer, s);
            if (extent.isNull() || extent.isEmpty()) {
                context.restore();
                return;
            }
            context.clip(extent);
            context.setAlpha(std::clamp(s.opacity, 0.0, 1.0));
            context.beginTransparencyLayer();
        } else if (direct) {
            context.setAlpha(std::clamp(s.opacity, 0.0, 1.0));
        }
        if (started && s.shadowOpacity > 0 && s.shadowColor.alpha() > 0)
            drawShadow(layer, s);
        renderBody(layer, s);
        if (imageMask) {
            // One mask operation with the mask's image where it is placed.
            Layer& maskLayer = *layer.m_mask;
            LayerState m = stateOf(maskLayer);
            gfx::Rect b = m.bounds.standardized();
            if (!maskLayer.m_maskCache)
                maskLayer.m_maskCache = std::make_shared<gfx::MaskCache>();
            // The mask layer's own changes (a new image among them) are its generation.
            context.endTransparencyLayer(
                *maskLayer.m_contents,
                gravityRect(maskLayer.m_contentsGravity, b, maskLayer.m_contents->size()), m.toSuperlayer(),
                *maskLayer.m_maskCache, maskLayer.m_changeCount);
        } else {
            if (layer.m_mask) {
                context.setBlendMode(gfx::BlendMode::DestinationIn);
                context.beginTransparencyLayer();
                renderLayer(*layer.m_mask, true);
                context.endTransparencyLayer();
            }
            if (group)
                context.endTransparencyLayer();
        }
        context.restore();
    }

    // A mask that is just an image placed in its bounds.
    bool isImageMask(const Layer& mask) const {
        if (!mask.m_contents || mask.isHidden() || mask.m_mask || !mask.m_sublayers.empty() ||
            mask.hasOwnContent() || mask.m_backing || mask.m_needsDisplay)
            return false;
        LayerState m = stateOf(mask);
        return m.opacity >= 1 && m.backgroundColor.alpha() <= 0 &&
               (m.borderWidth <= 0 || m.borderColor.alpha() <= 0) &&
               (m.shadowOpacity <= 0 || m.shadowColor.alpha() <= 0) &&
               (!mask.m_masksToBounds || m.cornerRadius <= 0);
    }

    // True when the layer paints nothing but its contents image.
    bool onlyContents(const Layer& layer, const LayerState& s) const {
        return layer.m_contents && layer.m_sublayers.empty() && !layer.hasOwnContent() && !layer.m_backing &&
               !layer.m_needsDisplay && s.backgroundColor.alpha() <= 0 &&
               (s.borderWidth <= 0 || s.borderColor.alpha() <= 0) &&
               (s.shadowOpacity <= 0 || s.shadowColor.alpha() <= 0);
    }

    // Background, contents, custom drawing, subclass content, sublayers and
    // border, in the layer's bounds space.
    void renderBody(Layer& layer, const LayerState& s) {
        gfx::Rect b = s.bounds.standardized();
        // A superlayer of where painting starts paints nothing beneath it.
        const bool paints = started;
        const bool hidden = paints && s.backgroundColor.alpha() > 0 && cull && hiddenBySublayer(layer);
        if (hidden && counters)
            ++counters->backgroundsLeftOut;
        const bool fills = paints && s.backgroundColor.alpha() > 0 && !hidden;
        // The bounds' path, made only for a layer that clips with it or fills it through Cairo.
        std::optional<gfx::Path> shape;
        // A layer an animation changes frame after frame fills without a path: its background is drawn
        // anew in every frame of the run, and by Cairo again once it stops.
        const bool quickly = fills && s.cornerRadius > 0 && animatingNow(layer);
        if ((fills && !quickly) || layer.m_masksToBounds)
            shape = boundsShape(s);
        if (fills) {
            context.setFillColor(s.backgroundColor);
            if (quickly)
                gfx::fillRoundedRectQuickly(context, b, s.cornerRadius);
            else
                context.fillPath(*shape);
        }
        if (layer.m_masksToBounds) {
            context.save();
            context.clip(*shape);
        }
        if (paints && layer.m_contents) {
            context.drawImage(*layer.m_contents,
                              gravityRect(layer.m_contentsGravity, b, layer.m_contents->size()));
            if (counters)
                ++counters->contentsDrawn;
        }
        if (paints) {
            layer.displayIfNeeded(scale);
            if (layer.m_backing)
                context.drawImage(*layer.m_backing, b);
            if (layer.hasOwnContent())
                layer.drawOwnContent(context, s);
        }
        for (auto& sublayer : std::vector(layer.m_sublayers))
            renderLayer(*sublayer, true);
        if (layer.m_masksToBounds)
            context.restore();
        if (s.borderWidth > 0 && s.borderColor.alpha() > 0) {
            double half = s.borderWidth / 2;
            gfx::Rect inner = b.insetBy(half, half);
            if (!inner.isNull()) {
                context.save();
                context.setStrokeColor(s.borderColor);
                context.setLineWidth(s.borderWidth);
                context.strokePath(s.cornerRadius > 0
                                       ? gfx::Path::roundedRect(inner, std::max(0.0, s.cornerRadius - half))
                                       : gfx::Path::rect(inner));
                context.restore();
            }
        }
    }

    // Whether a sublayer's opaque background covers every pixel of the clip, in a frame that draws them
    // all: the layer's own background there would be painted over whole. (A screen's background under a
    // canvas that fills what changed.)
    bool hiddenBySublayer(const Layer& layer) const {
        if (stopAt)
            return false;
        const gfx::Rect clip = context.clipBoundingBox();
        if (clip.isNull() || clip.isEmpty())
            return false;
        return std::any_of(layer.m_sublayers.begin(), layer.m_sublayers.end(), [&](const auto& sublayer) {
            if (sublayer->isHidden() || sublayer->m_mask || sublayer->m_shouldRasterize)
                return false;
            const LayerState sub = stateOf(*sublayer);
            const gfx::Color& colour = sub.backgroundColor;
            const bool plain =
                colour.kind() == gfx::Color::Kind::Rgb || colour.kind() == gfx::Color::Kind::Grey;
            const gfx::AffineTransform place = sub.toSuperlayer();
            if (!plain || colour.alpha() < 1 || sub.opacity < 1 || sub.cornerRadius > 0 || place.b != 0 ||
                place.c != 0 || !(place.a > 0) || !(place.d > 0))
                return false;
            const gfx::Rect covered = place.apply(sub.bounds.standardized());
            return covered.minX() <= clip.minX() && covered.minY() <= clip.minY() &&
                   covered.maxX() >= clip.maxX() && covered.maxY() >= clip.maxY();
        });
    }

    // The area the body covers, in the layer's bounds space.
    gfx::Rect bodyExtent(const Layer& layer, const LayerState& s) const {
        gfx::Rect extent = s.bounds.standardized();
        if (layer.m_masksToBounds)
            return extent;
        // Contents placed by gravity and drawn shapes may reach past the bounds.
        if (layer.m_contents)
            extent = extent.unionWith(gravityRect(layer.m_contentsGravity, extent, layer.m_contents->size()));
        if (layer.hasOwnContent())
            extent = extent.unionWith(layer.ownContentExtent(s));
        for (const auto& sublayer : layer.m_sublayers) {
            if (sublayer->isHidden())
                continue;
            LayerState sub = stateOf(*sublayer);
            extent = extent.unionWith(sub.toSuperlayer().apply(bodyExtent(*sublayer, sub)));
        }
        return extent;
    }

    // Whether a window frame shows the layer from its kept picture: not while an animation runs in it.
    bool rasterizes(const Layer& layer) const {
        return layer.m_shouldRasterize && !layer.hasRunningAnimations(time) &&
               !(layer.m_mask && layer.m_mask->hasRunningAnimations(time));
    }

    // Whether the layer paints in its bounds itself (background, border, custom drawing).
    static bool paintsBounds(const Layer& layer, const LayerState& s) {
        return s.backgroundColor.alpha() > 0 || (s.borderWidth > 0 && s.borderColor.alpha() > 0) ||
               layer.m_backing || layer.m_needsDisplay;
    }

    // Whether the layer paints anything of its own, or has a shadow or mask shaped by its sublayers.
    static bool paintsItself(const Layer& layer, const LayerState& s) {
        return paintsBounds(layer, s) || layer.m_contents || layer.hasOwnContent() || layer.m_mask ||
               (s.shadowOpacity > 0 && s.shadowColor.alpha() > 0);
    }

    // Where the layer and its sublayers may put ink, in its bounds space: the painted extent without
    // the bounds of layers that paint nothing in them (a layer only holding sublayers).
    gfx::Rect inkExtent(const Layer& layer, const LayerState& s) const {
        const gfx::Rect b = s.bounds.standardized();
        gfx::Rect extent = paintsBounds(layer, s) ? b : gfx::Rect::null();
        if (layer.m_contents)
            extent = extent.unionWith(gravityRect(layer.m_contentsGravity, b, layer.m_contents->size()));
        if (layer.hasOwnContent())
            extent = extent.unionWith(layer.ownContentExtent(s));
        for (const auto& sublayer : layer.m_sublayers) {
            if (sublayer->isHidden())
                continue;
            LayerState sub = stateOf(*sublayer);
            if (sub.opacity <= 0.001)
                continue;
            extent = extent.unionWith(sub.toSuperlayer().apply(inkExtent(*sublayer, sub)));
        }
        if (layer.m_masksToBounds)
            extent = extent.intersection(b);
        if (extent.isNull())
            return extent;
        if (s.shadowOpacity > 0) {
            gfx::Rect shape = layer.m_shadowPath ? layer.m_shadowPath->bounds() : extent;
            double margin = std::ceil(s.shadowRadius * 1.5 + 2);
            if (!shape.isNull())
                extent = extent.unionWith(
                    shape.insetBy(-margin, -margin).offsetBy(s.shadowOffset.width, s.shadowOffset.height));
        }
        if (layer.m_mask) {
            LayerState mask = stateOf(*layer.m_mask);
            extent = extent.intersection(mask.toSuperlayer().apply(bodyExtent(*layer.m_mask, mask)));
        }
        return extent;
    }

    // Shows a rasterized layer from its picture, made anew when anything it was made from changed.
    // The context is in the superlayer's space.
    void renderRasterized(Layer& layer, const LayerState& s) {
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
        const bool changed = !valid && cache && cache->generation == generation &&
                             !(shifted && cache->direct && pixels == whole);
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
            fresh->image =
                gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, w, h, std::move(bytes));
            keepInk(*fresh);
            cache = std::move(fresh);
            if (counters)
                ++counters->rasterized;
        }
        if (cache->image)
            context.drawImagePixels(*cache->image, int(cache->origin.x), int(cache->origin.y));
    }

    // Whether what changed since `picture` was made is only the layer's own place (its position,
    // transform or bounds origin), so that the picture, holding all of the layer, can be moved there.
    bool movesOnly(const Layer& layer, const LayerState& s, const Layer::RasterCache& picture,
                   const gfx::AffineTransform& parent, gfx::UserInterfaceStyle style) const {
        return picture.image && picture.whole && picture.treeVersion == layer.m_treeVersion &&
               picture.parent == parent && picture.scale == scale && picture.generation == generation &&
               picture.style == style && picture.opacity == s.opacity &&
               picture.placement.determinant() != 0 && s.toSuperlayer().determinant() != 0;
    }

    // The device pixels a picture of a layer covering `whole` is made over: all of them when they are
    // few (a cell partly off the screen then moves on whole), else those on the screen.
    gfx::Rect plannedPixels(const gfx::Rect& whole) const {
        if (!deviceClip)
            return whole;
        constexpr double kWholeShare = 0.25;
        const double screen = deviceClip->width() * deviceClip->height();
        return whole.width() * whole.height() <= screen * kWholeShare ? whole
                                                                      : whole.intersection(*deviceClip);
    }

    // The move from `from` to `to` (superlayer spaces to the base space), in device pixels, when it is a
    // translation by whole pixels.
    std::optional<gfx::Point> wholePixelShift(const gfx::AffineTransform& from,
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

    bool shiftedByWholePixels(const gfx::AffineTransform& from, const gfx::AffineTransform& to) const {
        return wholePixelShift(from, to).has_value();
    }

    // Moves a kept picture with its superlayer's move by whole device pixels, when it holds every pixel
    // the layer covers there. Every sample moves by whole pixels, so the moved picture holds the pixels
    // one made there would.
    void movePicture(Layer::RasterCache& picture, const gfx::AffineTransform& parent,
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

    // The device pixels a layer just drawn may hold ink in, or `planned` when none.
    gfx::Rect drawnPixels(const Layer& layer, const LayerState& s, const gfx::AffineTransform& toPixels,
                          const gfx::Rect& planned) const {
        const gfx::Rect drawn =
            plannedPixels(toPixels.apply(s.toSuperlayer().apply(inkExtent(layer, s))).integral());
        return drawn.isNull() ? planned : drawn;
    }

    // Cuts a picture down to the pixels that may hold ink when nothing lies outside them. A layer asked
    // to draw for the first time counts its whole bounds until it has drawn (most draw nothing), so
    // its picture can be far larger than its ink, and every frame would composite the empty part.
    static void keepInk(Layer::RasterCache& picture) {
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

    // True while an animation changes what the layer's body looks like (its
    // own placement, opacity and shadow do not).
    bool bodyAnimating(const Layer& layer) const {
        for (const auto& running : layer.m_animations) {
            if (running.stopped || running.animation->endTime() <= time)
                continue;
            const std::string& key = running.animation->keyPath();
            bool placement = key.starts_with("position") || key.starts_with("anchorPoint") ||
                             key.starts_with("transform") || key == "opacity" || key.starts_with("shadow");
            if (!placement)
                return true;
        }
        return std::any_of(layer.m_sublayers.begin(), layer.m_sublayers.end(),
                           [&](const auto& sublayer) { return sublayer->hasRunningAnimations(time); });
    }

    // Everything the layer paints (body, shadow, cut by the mask), in its bounds space.
    gfx::Rect paintedExtent(const Layer& layer, const LayerState& s) const {
        gfx::Rect extent = bodyExtent(layer, s);
        if (s.shadowOpacity > 0) {
            gfx::Rect shape = layer.m_shadowPath ? layer.m_shadowPath->bounds() : extent;
            double margin = std::ceil(s.shadowRadius * 1.5 + 2);
            if (!shape.isNull())
                extent = extent.unionWith(
                    shape.insetBy(-margin, -margin).offsetBy(s.shadowOffset.width, s.shadowOffset.height));
        }
        if (layer.m_mask) {
            LayerState mask = stateOf(*layer.m_mask);
            extent = extent.intersection(mask.toSuperlayer().apply(bodyExtent(*layer.m_mask, mask)));
        }
        return extent.isNull() ? extent : extent.integral();
    }

    void drawShadow(Layer& layer, const LayerState& s) {
        gfx::Color color =
            s.shadowColor.withAlphaComponent(s.shadowColor.alpha() * std::clamp(s.shadowOpacity, 0.0, 1.0));
        bool fromPath = layer.m_shadowPath.has_value();
        bool live = !fromPath && bodyAnimating(layer);
        auto& cache = layer.m_shadowCache;
        bool matches =
            cache && cache->radius == s.shadowRadius && cache->color == color && cache->scale == scale &&
            (fromPath
                 ? cache->path == layer.m_shadowPath
                 : !cache->path && cache->treeVersion == layer.m_treeVersion && cache->bounds == s.bounds);
        // A reduced shadow stands in only during a window frame's run of changes: at rest, and in
        // snapshots, the shadow is made at full resolution.
        const bool valid =
            matches && !((cache->reduced || cache->stretched) && (!retain || !cache->changes.in(frame)));
        if (!live && !valid && retain && cache && !matches && cache->changes.before(frame) &&
            drawStretched(layer, s))
            return;
        if (live || !valid) {
            // A shadow made anew frame after frame (the outline of a selection while it is pinched) is
            // made at a third of the resolution from the second such frame on: its cost grows with the
            // area around the shape, however thin the shape, and a blurred shadow loses nothing a moving
            // picture shows. The first frame without a change makes it at full resolution again.
            const bool changed = retain && !live && cache && !matches;
            const double madeScale = std::max(1.0, scale / 3);
            const bool reduce = changed && cache->changes.before(frame) && madeScale < scale;
            auto fresh = std::make_shared<Layer::ShadowCache>();
            fresh->radius = s.shadowRadius;
            fresh->color = color;
            fresh->scale = scale;
            fresh->path = layer.m_shadowPath;
            fresh->treeVersion = layer.m_treeVersion;
            fresh->bounds = s.bounds;
            if (cache)
                fresh->changes = cache->changes;
            if (changed)
                fresh->changes.mark(frame);
            fresh->reduced = reduce;
            if (!fromPath && !reduce)
                fresh->shape = stretchableBody(layer, s);
            const double pixelScale = reduce ? madeScale : scale;
            gfx::Rect shapeRect = fromPath ? layer.m_shadowPath->bounds() : bodyExtent(layer, s);
            if (shapeRect.isNull() || shapeRect.isEmpty())
                return;
            double margin = std::ceil(s.shadowRadius * 1.5 + 2);
            gfx::Rect area = shapeRect.insetBy(-margin, -margin);
            int pixelWidth = int(std::ceil(area.width() * pixelScale));
            int pixelHeight = int(std::ceil(area.height() * pixelScale));
            area = {area.minX(), area.minY(), pixelWidth / pixelScale, pixelHeight / pixelScale};
            auto image =
                gfx::ImageRenderer(area.size, pixelScale).shadow(s.shadowRadius, color, [&](gfx::Context& c) {
                    c.translate(-area.minX(), -area.minY());
                    if (fromPath) {
                        c.setFillColor(gfx::Color::black());
                        c.fillPath(*layer.m_shadowPath);
                    } else {
                        Pass inner{c, pixelScale, time, presentation};
                        inner.renderBody(layer, s);
                    }
                });
            if (!image)
                return;
            fresh->image = std::move(image);
            fresh->rect = area;
            if (counters) {
                ++counters->shadowsMade;
                if (reduce)
                    ++counters->shadowsReduced;
            }
            // Snapshots leave the window's shadow as it is.
            if (!live && (retain || !(cache && (cache->reduced || cache->stretched))))
                cache = fresh;
            drawShadowImage(*fresh, s);
            return;
        }
        drawShadowImage(*cache, s);
    }

    // The shape the layer's body is, when it is nothing but a shape that stretches.
    std::optional<Layer::ShadowCache::Shape> stretchableBody(const Layer& layer, const LayerState& s) const {
        if (!layer.hasOwnContent() || !layer.m_sublayers.empty() || layer.m_contents || layer.m_backing ||
            layer.m_needsDisplay || layer.m_masksToBounds || layer.m_mask || paintsBounds(layer, s))
            return std::nullopt;
        auto shape = layer.stretchableShape(s);
        if (!shape)
            return std::nullopt;
        return Layer::ShadowCache::Shape{*shape, s.fillColor, s.strokeColor, s.lineWidth};
    }

    // Draws the shadow of a shape that changes only its size frame after frame by stretching the image
    // made at the start of the run; false when it cannot be.
    bool drawStretched(Layer& layer, const LayerState& s) {
        auto& cache = layer.m_shadowCache;
        if (!cache->shape || (!cache->stretch && (cache->reduced || cache->stretched)))
            return false;
        const auto shape = stretchableBody(layer, s);
        if (!shape || !shape->same(*cache->shape))
            return false;
        auto stretch = cache->stretch;
        if (!stretch) {
            // The blur reaches as far as the margin the image leaves around the shape.
            const double reach = shape->shape.corner + std::ceil(s.shadowRadius * 1.5 + 2);
            auto made = StretchedShadow::make(cache->image, cache->rect, cache->shape->shape.rect, reach);
            if (!made)
                return false;
            stretch = std::make_shared<const StretchedShadow>(std::move(*made));
        }
        if (!stretch->draw(context, shape->shape.rect, {s.shadowOffset.width, s.shadowOffset.height}))
            return false;
        auto record = std::make_shared<Layer::ShadowCache>(*cache);
        record->stretch = std::move(stretch);
        record->stretched = true;
        record->changes.mark(frame);
        record->treeVersion = layer.m_treeVersion;
        record->bounds = s.bounds;
        cache = std::move(record);
        if (counters)
            ++counters->shadowsStretched;
        return true;
    }

    void drawShadowImage(const Layer::ShadowCache& shadow, const LayerState& s) {
        if (!shadow.image)
            return;
        context.drawImage(*shadow.image, shadow.rect.offsetBy(s.shadowOffset.width, s.shadowOffset.height));
    }
};

void LayerRenderer::render(Layer& layer, gfx::Context& context, double scale, double time,
                           bool presentation) {
    Pass pass{context, scale, time, presentation};
    pass.renderLayer(layer, true);
}

void LayerRenderer::renderBeneath(Layer& layer, const Layer& stopAt, gfx::Context& context, double scale,
                                  double time) {
    Pass pass{context, scale, time, true};
    pass.stopAt = &stopAt;
    pass.renderLayer(layer, true);
}

void LayerRenderer::renderTreeSpan(Layer& root, gfx::Context& context, double scale, double time,
                                   Counters* counters, std::uint64_t generation, const InkCheck& inks,
                                   const Layer* from, const Layer* until) {
    Pass pass{context, scale, time, true};
    pass.frame = frameOf(root);
    pass.cull = true;
    pass.inks = &inks;
    pass.counters = counters;
    pass.retain = true;
    pass.generation = generation;
    pass.stopAt = until;
    pass.startAt = from;
    pass.started = from == nullptr;
    const gfx::Size size = context.size();
    pass.deviceClip =
        gfx::Rect{0, 0, std::ceil(size.width * scale - 1e-9), std::ceil(size.height * scale - 1e-9)};
    pass.renderLayer(root, false);
}

void LayerRenderer::renderTree(Layer& root, gfx::Context& context, double scale, double time,
                               Counters* counters, std::uint64_t generation, const InkCheck& inks) {
    renderTreeSpan(root, context, scale, time, counters, generation, inks, nullptr, nullptr);
}

void LayerRenderer::renderTreeBeneath(Layer& root, const Layer& stopAt, gfx::Context& context, double scale,
                                      double time, Counters* counters, std::uint64_t generation,
                                      const InkCheck& inks) {
    renderTreeSpan(root, context, scale, time, counters, generation, inks, nullptr, &stopAt);
}

void LayerRenderer::renderTreeFrom(Layer& root, const Layer& from, gfx::Context& context, double scale,
                                   double time, Counters* counters, std::uint64_t generation,
                                   const InkCheck& inks) {
    renderTreeSpan(root, context, scale, time, counters, generation, inks, &from, nullptr);
}

bool LayerRenderer::paintsOverAll(Layer& root, gfx::Size pixels, double scale, double time) {
    Pass pass{measuringContext(), scale, time, true};
    // The frame's pixels, in the root's bounds space.
    const gfx::Rect frame{0, 0, pixels.width / scale, pixels.height / scale};
    const auto covers = [&](const gfx::Rect& r) {
        return r.minX() <= frame.minX() && r.minY() <= frame.minY() && r.maxX() >= frame.maxX() &&
               r.maxY() >= frame.maxY();
    };
    // The background is the first thing a layer's body paints, so whatever was drawn before it there
    // does not show; an opacity, a mask or a rounded clip on the way would let it show. A few levels
    // down is where a screen's background is.
    constexpr int kDepth = 4;
    std::function<bool(Layer&, const gfx::AffineTransform&, int)> walk =
        [&](Layer& layer, const gfx::AffineTransform& toRoot, int depth) {
            if (layer.isHidden() || layer.m_mask || layer.m_shouldRasterize)
                return false;
            const LayerState s = pass.stateOf(layer);
            if (s.opacity < 1 || toRoot.b != 0 || toRoot.c != 0 || !(toRoot.a > 0) || !(toRoot.d > 0))
                return false;
            const gfx::Rect bounds = toRoot.apply(s.bounds.standardized());
            const gfx::Color& colour = s.backgroundColor;
            const bool plain =
                colour.kind() == gfx::Color::Kind::Rgb || colour.kind() == gfx::Color::Kind::Grey;
            if (plain && colour.alpha() >= 1 && s.cornerRadius <= 0 && covers(bounds))
                return true;
            if ((layer.m_masksToBounds && !(s.cornerRadius <= 0 && covers(bounds))) || depth == kDepth)
                return false;
            return std::any_of(layer.m_sublayers.begin(), layer.m_sublayers.end(), [&](const auto& sublayer) {
                return walk(*sublayer, pass.stateOf(*sublayer).toSuperlayer().concatenating(toRoot),
                            depth + 1);
            });
        };
    const LayerState s = pass.stateOf(root);
    return walk(root, gfx::AffineTransform::translation(-s.bounds.origin.x, -s.bounds.origin.y), 0);
}

void LayerRenderer::beginFrame(Layer& root) {
    auto& frames = framesBegun();
    auto found = frames.find(&root);
    if (found == frames.end() || found->second.root.expired()) {
        // A tree met for the first time: those gone since leave the table.
        std::erase_if(frames, [](const auto& entry) { return entry.second.root.expired(); });
        found = frames.insert_or_assign(&root, TreeFrames{root.weak_from_this(), 2}).first;
    }
    ++found->second.frame;
}

// Walks a tree as a window frame shows it, telling what each layer covers (see visitExtents).
struct LayerRenderer::ExtentWalk {
    explicit ExtentWalk(double time) : pass{measuringContext(), 1, time, true} {}

    // The extent helpers of a pass need a context only to draw; none is drawn into here.
    Pass pass;

    // Whether the layer samples images (its contents, a mask, or a group holding such): drawn in
    // part, the resampling could start elsewhere and round differently, so it is drawn whole.
    bool resamples(const Layer& layer, const LayerState& s) const {
        if (layer.m_contents || layer.m_mask)
            return true;
        if (s.opacity >= 1)
            return false;
        return std::any_of(layer.m_sublayers.begin(), layer.m_sublayers.end(), [&](const auto& sublayer) {
            return !sublayer->isHidden() && resamples(*sublayer, pass.stateOf(*sublayer));
        });
    }

    // Where the layer's background hides what lies beneath it: a plain opaque colour, drawn straight onto
    // the frame (no group of a translucent or masked superlayer on the way), upright, its rounded corners
    // left out.
    static gfx::Rect opaqueArea(const Layer& layer, const LayerState& s, const gfx::AffineTransform& toRoot,
                                const gfx::Rect& clip) {
        // A colour of the appearance is opaque when it is in either.
        const auto opaque = [](const gfx::Color& colour) {
            const bool plain =
                colour.kind() == gfx::Color::Kind::Rgb || colour.kind() == gfx::Color::Kind::Grey;
            return plain && colour.alpha() >= 1;
        };
        const gfx::Color& colour = s.backgroundColor;
        const bool covers = colour.isDynamic() ? opaque(colour.resolved(gfx::UserInterfaceStyle::Light)) &&
                                                     opaque(colour.resolved(gfx::UserInterfaceStyle::Dark))
                                               : opaque(colour);
        if (!covers || s.opacity < 1 || layer.m_mask || toRoot.b != 0 || toRoot.c != 0 || !(toRoot.a > 0) ||
            !(toRoot.d > 0))
            return gfx::Rect::null();
        // A rounded corner leaves out less than 0.3 of its radius along each edge.
        const double corner = std::max(0.0, s.cornerRadius) * 0.3;
        const gfx::Rect inner = s.bounds.standardized().insetBy(corner, corner);
        if (inner.isNull() || inner.isEmpty())
            return gfx::Rect::null();
        const gfx::Rect shown = toRoot.apply(inner);
        return clip.isNull() ? shown : shown.intersection(clip);
    }

    // Where a walk stands on reaching a layer: its space in the root's, what its superlayers clip it to
    // (null: nothing), whether a rasterized superlayer keeps it in a picture, whether its superlayers
    // paint it straight onto the frame (no group of a translucent or masked one), and whether one of them
    // animates.
    struct Place {
        gfx::AffineTransform toRoot;
        gfx::Rect clip{gfx::Rect::null()};
        bool kept{false};
        bool solid{true};
        bool underAnimation{false};
    };

    // A rasterized layer goes back pixel for pixel from its picture, which is made whole: a frame may
    // draw any part of it.
    void walk(const Layer& layer, Place place, const ExtentVisitor& visit) {
        if (layer.isHidden())
            return;
        const LayerState s = pass.stateOf(layer);
        if (s.opacity <= 0.001)
            return;
        const bool rasterized = pass.rasterizes(layer);
        const auto& picture = layer.m_rasterCache;
        // One changed in the last frame may be drawn directly in this one, as any other layer.
        place.kept = place.kept ||
                     (rasterized && !(picture && (picture->direct || picture->changes.before(pass.frame))));
        const gfx::Rect extent = pass.inkExtent(layer, s);
        // Its own animations only: a sublayer's are the sublayer's.
        const bool animating =
            pass.animatingNow(layer) || (layer.m_mask && layer.m_mask->hasRunningAnimations(pass.time));
        if (!extent.isNull()) {
            gfx::Rect shown = place.toRoot.apply(extent);
            if (!place.clip.isNull())
                shown = shown.intersection(place.clip);
            if (!shown.isNull())
                visit(layer, shown,
                      Extent{animating, !place.kept && resamples(layer, s),
                             (rasterized && picture && picture->direct) ||
                                 (layer.m_shadowCache &&
                                  (layer.m_shadowCache->reduced || layer.m_shadowCache->stretched)),
                             pass.paintsItself(layer, s),
                             place.solid ? opaqueArea(layer, s, place.toRoot, place.clip) : gfx::Rect::null(),
                             place.underAnimation});
        }
        if (layer.m_masksToBounds) {
            const gfx::Rect bounds = place.toRoot.apply(s.bounds.standardized());
            place.clip = place.clip.isNull() ? bounds : place.clip.intersection(bounds);
            if (place.clip.isNull())
                return;
        }
        place.solid = place.solid && s.opacity >= 1 && !layer.m_mask;
        place.underAnimation = place.underAnimation || animating;
        const gfx::AffineTransform toRoot = place.toRoot;
        for (auto& sublayer : layer.m_sublayers) {
            if (sublayer->isHidden())
                continue;
            place.toRoot = pass.stateOf(*sublayer).toSuperlayer().concatenating(toRoot);
            walk(*sublayer, place, visit);
        }
    }

    Place rootPlace(const Layer& root) const {
        const LayerState s = pass.stateOf(root);
        return {gfx::AffineTransform::translation(-s.bounds.origin.x, -s.bounds.origin.y)};
    }
};

void LayerRenderer::visitExtents(Layer& root, double time, const ExtentVisitor& visit) {
    ExtentWalk walk(time);
    walk.pass.frame = frameOf(root);
    walk.walk(root, walk.rootPlace(root), visit);
}

bool LayerRenderer::visitSubtreeExtents(const Layer& root, const Layer& top, double time,
                                        const ExtentVisitor& visit) {
    ExtentWalk walk(time);
    walk.pass.frame = frameOf(root);
    std::vector<const Layer*> chain;
    for (const Layer* layer = top.m_superlayer; layer; layer = layer->m_superlayer)
        chain.push_back(layer);
    if (chain.empty() || chain.back() != &root)
        return false;
    ExtentWalk::Place place = walk.rootPlace(root);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Layer& layer = **it;
        if (layer.isHidden() || layer.m_mask || layer.m_shouldRasterize || walk.pass.animatingNow(layer))
            return false;
        const LayerState s = walk.pass.stateOf(layer);
        // Drawn as a group, or casting a shadow shaped by its sublayers, it changes with them.
        if (s.opacity < 1 || (s.shadowOpacity > 0 && s.shadowColor.alpha() > 0))
            return false;
        if (&layer != &root)
            place.toRoot = s.toSuperlayer().concatenating(place.toRoot);
        if (layer.m_masksToBounds) {
            const gfx::Rect bounds = place.toRoot.apply(s.bounds.standardized());
            place.clip = place.clip.isNull() ? bounds : place.clip.intersection(bounds);
            if (place.clip.isNull())
                return false;
        }
    }
    place.toRoot = walk.pass.stateOf(top).toSuperlayer().concatenating(place.toRoot);
    walk.walk(top, place, visit);
    return true;
}

std::shared_ptr<gfx::Image> LayerRenderer::renderToImage(Layer& layer, double scale, double time) {
    LayerState s = layer.presentation(time);
    gfx::ImageRenderer renderer(s.bounds.standardized().size, scale);
    return renderer.image([&](gfx::Context& context) {
        Pass pass{context, scale, time, true};
        pass.renderLayer(layer, false);
    });
}

std::array<std::uint8_t, 4> LayerRenderer::renderPixel(Layer& layer, gfx::Point point, double scale,
                                                       double time) {
    std::array<std::uint8_t, 4> pixel{};
    {
        gfx::Context context(pixel.data(), 1, 1, 4, scale);
        const double half = 0.5 / scale;
        context.translate(half - point.x, half - point.y);
        Pass pass{context, scale, time, true};
        pass.cull = true;
        pass.renderLayer(layer, false);
    }
    return pixel;
}

// ---- Layer members that draw ----------------------------------------------------

void Layer::render(gfx::Context& context) {
    LayerRenderer::render(*this, context, context.scale(), core::RunLoop::main().now(), false);
}

void Layer::displayIfNeeded(double scale) {
    gfx::Size size = m_model.bounds.standardized().size;
    bool resized = m_backing && (size != m_backingSize || scale != m_backingScale);
    if (!m_needsDisplay && !(resized && m_needsDisplayOnBoundsChange))
        return;
    m_needsDisplay = false;
    if (m_drawsNothing || size.isEmpty()) {
        m_backing = nullptr;
        return;
    }
    bool drew = false;
    gfx::ImageRenderer renderer(size, scale);
    auto drawLayer = [&](gfx::Context& context) {
        context.translate(-m_model.bounds.origin.x, -m_model.bounds.origin.y);
        drew = draw(context);
        return drew;
    };
    // A layer that drew last time most likely draws again: straight into its new backing image.
    auto image = m_backing ? renderer.image(drawLayer) : drawIfAny(renderer, drawLayer);
    if (!drew) {
        m_drawsNothing = true;
        m_backing = nullptr;
        return;
    }
    m_backing = image;
    m_backingSize = size;
    m_backingScale = scale;
}

} // namespace ui
