/*
 * Paints a layer tree into a gfx::Context, at model values or as animated at a given time. A Pass
 * holds the settings of one walk: renderLayer() decides whether a layer takes part, renderUnkept()
 * sets up its geometry, group, shadow and mask, and renderBody() paints it and goes on to the
 * sublayers. Extents worked out beforehand keep groups small and let layers outside the clip be
 * skipped. The tree-wide entry points share renderTreeSpan(), which can begin at one layer or stop
 * before another. Frame numbers are kept per root and per thread, and beginFrame() advances them.
 */
#include "LayerRendererParts.h"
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

using namespace layer_rendering;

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
    // One table per thread, so no lock is needed, but a frame begun on one thread is not seen on
    // another.
    thread_local std::unordered_map<const Layer*, TreeFrames> frames;
    return frames;
}

} // namespace

namespace layer_rendering {

std::uint64_t frameOf(const Layer& layer) {
    const Layer* root = &layer;
    while (root->superlayer())
        root = root->superlayer();
    const auto& frames = framesBegun();
    const auto found = frames.find(root);
    // The table is keyed by address, which a new layer may reuse. An expired root shows that the
    // entry belongs to an earlier tree, so it is treated as having no frames.
    return found == frames.end() || found->second.root.expired() ? 2 : found->second.frame;
}

} // namespace layer_rendering

namespace {

// Zeroed memory that costs nothing until written. Large blocks are mapped from the kernel every time:
// once the allocator has raised its own mapping threshold (it does after freeing a large block) it
// serves them from the heap and clears them first.
class ZeroedMemory {
public:
    explicit ZeroedMemory(std::size_t bytes) : m_bytes(bytes) {
        // The limit is reached by an image of 256 by 256 pixels at 4 bytes each, exactly 262144
        // bytes. Smaller blocks, and large ones the kernel refuses to map, come from calloc, which
        // clears them too.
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
    // Memory has to go back the way it came: munmap needs the original size, and free must not be
    // given mapped pages.
    ~ZeroedMemory() {
        if (m_mapped)
            munmap(m_data, m_bytes);
        else
            std::free(m_data);
    }
    // The object owns a raw block, so a copy would release it twice.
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
    // Widened before multiplying, as the product of two large int sizes and 4 could overflow an
    // int.
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    const ZeroedMemory memory(bytes);
    bool drew = false;
    {
        // The inner scope ends the context before its memory is read, so no drawing is still going
        // on when the image is made.
        gfx::Context context(memory.get(), w, h, w * 4, renderer.scale());
        drew = draw(context);
    }
    if (!drew)
        return nullptr;
    auto image = gfx::Image::fromPixels(gfx::Image::Format::BGRA8Premultiplied, w, h,
                                        std::span<const std::uint8_t>(memory.get(), bytes));
    return image ? image->withScale(renderer.scale(), gfx::Image::Orientation::Up) : nullptr;
}

} // namespace

namespace layer_rendering {

// Places an image of the given size in bounds b. With a 200 by 100 image in 100 by 100 bounds,
// ResizeAspect takes the smaller factor 0.5 and gives 100 by 50, starting 25 down.
// ResizeAspectFill takes 1 and reaches 50 past the left and right edges. An image without size
// fills the bounds, which avoids a division by zero.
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
    // The remaining gravities keep the image's size. It starts out centred, then one switch
    // settles the vertical edge and the other the horizontal; corner gravities appear in both, and
    // Center-like cases in neither.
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

// A Pass needs a context even when it only measures, so each thread keeps one of a single pixel
// for that.
gfx::Context& measuringContext() {
    thread_local std::uint8_t pixel[4] = {};
    thread_local gfx::Context context(pixel, 1, 1, 4);
    return context;
}

gfx::Path boundsShape(const LayerState& s) {
    gfx::Rect b = s.bounds.standardized();
    return s.cornerRadius > 0 ? gfx::Path::roundedRect(b, s.cornerRadius) : gfx::Path::rect(b);
}

} // namespace layer_rendering

void LayerRenderer::Pass::renderLayer(Layer& layer, bool applyGeometry) {
    // Once stopAt is met the flag stays set, so siblings and later branches are left out too,
    // while the callers still restore their context states on the way back.
    if (stopped || &layer == stopAt) {
        stopped = true;
        return;
    }
    // Before the start layer is met, only its superlayers are entered, since their geometry, clips
    // and groups still apply to it. Branches beside that path are skipped, and the start layer
    // itself is painted.
    if (!started) {
        if (&layer == startAt)
            started = true;
        else if (!startAt->isDescendant(layer))
            return;
    }
    if (layer.isHidden())
        return;
    LayerState s = stateOf(layer);
    // A layer this faint is skipped with its whole subtree, as its opacity applies to all of it.
    if (s.opacity <= 0.001)
        return;
    // Layers inside a raster being made are painted directly, and so is the layer a walk begins
    // with when its geometry is left out.
    if (applyGeometry && retain && !insideRaster && rasterizes(layer)) {
        renderRasterized(layer, s);
        return;
    }
    renderUnkept(layer, s, applyGeometry);
}

void LayerRenderer::Pass::renderUnkept(Layer& layer, const LayerState& s, bool applyGeometry) {
    // Each early return below has to restore this state, or the geometry would carry over to the
    // next sibling.
    context.save();
    // A layer drawn without its geometry has its bounds' origin moved to the context's origin, so
    // position and transform play no part.
    if (applyGeometry)
        context.concat(s.toSuperlayer());
    else
        context.translate(-s.bounds.origin.x, -s.bounds.origin.y);
    // A known answer about ink is preferred because it saves walking the subtree for an extent.
    // Layers above the start are not tested, as they must be entered whatever they paint
    // themselves.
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
    // Opacity needs a group because overlapping parts drawn one by one at half opacity would show
    // through each other. A mask needs one so that it cuts this layer alone and not what lies
    // beneath.
    bool group = (s.opacity < 1 && !direct) || layer.m_mask;
    if (group) {
        // A group is as big as the clip: keep it to what this layer can cover.
        gfx::Rect extent = paintedExtent(layer, s);
        if (extent.isNull() || extent.isEmpty()) {
            context.restore();
            return;
        }
        // The order matters: the clip limits the group's size and the alpha applies to the group
        // as a whole, so both are set before it begins.
        context.clip(extent);
        context.setAlpha(std::clamp(s.opacity, 0.0, 1.0));
        context.beginTransparencyLayer();
    } else if (direct) {
        context.setAlpha(std::clamp(s.opacity, 0.0, 1.0));
    }
    // The shadow is drawn inside the group, so the layer's opacity and mask affect it as well.
    if (started && s.shadowOpacity > 0 && s.shadowColor.alpha() > 0)
        drawShadow(layer, s);
    renderBody(layer, s);
    if (imageMask) {
        // One mask operation with the mask's image where it is placed.
        Layer& maskLayer = *layer.m_mask;
        LayerState m = stateOf(maskLayer);
        gfx::Rect b = m.bounds.standardized();
        // The cache lives on the mask layer, so it lasts from one pass to the next.
        if (!maskLayer.m_maskCache)
            maskLayer.m_maskCache = std::make_shared<gfx::MaskCache>();
        // The mask layer's own changes (a new image among them) are its generation.
        context.endTransparencyLayer(
            *maskLayer.m_contents, gravityRect(maskLayer.m_contentsGravity, b, maskLayer.m_contents->size()),
            m.toSuperlayer(), *maskLayer.m_maskCache, maskLayer.m_changeCount);
    } else {
        if (layer.m_mask) {
            // DestinationIn keeps what is painted only as far as the mask covers it. The mask gets
            // a group of its own so that its parts combine first; applied singly, each part would
            // cut away what the others should keep.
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

bool LayerRenderer::Pass::isImageMask(const Layer& mask) const {
    // The mask must consist of its image alone. Sublayers, own drawing, a pending display, a
    // background, border, shadow or rounded clip would add or remove coverage the image does not
    // show, so such masks take the general path.
    if (!mask.m_contents || mask.isHidden() || mask.m_mask || !mask.m_sublayers.empty() ||
        mask.hasOwnContent() || mask.m_backing || mask.m_needsDisplay)
        return false;
    LayerState m = stateOf(mask);
    return m.opacity >= 1 && m.backgroundColor.alpha() <= 0 &&
           (m.borderWidth <= 0 || m.borderColor.alpha() <= 0) &&
           (m.shadowOpacity <= 0 || m.shadowColor.alpha() <= 0) &&
           (!mask.m_masksToBounds || m.cornerRadius <= 0);
}

// Paints from back to front: background, contents image, backing image, own content, sublayers and
// then the border. The border comes after the clip is lifted, so it lies over the sublayers and is
// not cut by it.
void LayerRenderer::Pass::renderBody(Layer& layer, const LayerState& s) {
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
    // A clip needs the path even when the fill does not.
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
        // Brings the backing image up to date just before it is used, so a layer that is skipped
        // costs no drawing.
        layer.displayIfNeeded(scale);
        if (layer.m_backing)
            context.drawImage(*layer.m_backing, b);
        if (layer.hasOwnContent())
            layer.drawOwnContent(context, s);
    }
    // Iterates over a copy, as drawing can call delegate code that changes the list; the copied
    // pointers also keep the sublayers alive meanwhile.
    for (auto& sublayer : std::vector(layer.m_sublayers))
        renderLayer(*sublayer, true);
    if (layer.m_masksToBounds)
        context.restore();
    if (s.borderWidth > 0 && s.borderColor.alpha() > 0) {
        // A stroke covers half its width on either side of its path, so insetting by half keeps
        // the border within the bounds. With width 4 and corner radius 10 the path moves in by 2
        // and its radius becomes 8, which makes the outer edge follow the radius of 10.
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

bool LayerRenderer::Pass::hiddenBySublayer(const Layer& layer) const {
    // A pass that stops early may end before the covering sublayer is painted, and the background
    // would then be missing.
    if (stopAt)
        return false;
    // The layer's geometry is already applied, so the clip is in the same space as its sublayers'
    // placed bounds.
    const gfx::Rect clip = context.clipBoundingBox();
    if (clip.isNull() || clip.isEmpty())
        return false;
    return std::any_of(layer.m_sublayers.begin(), layer.m_sublayers.end(), [&](const auto& sublayer) {
        // One sublayer has to cover the whole clip with an opaque, square-cornered, unrotated and
        // unmirrored background. Several that cover it together do not count. Each doubtful case
        // answers false, which costs a fill but loses nothing on screen.
        if (sublayer->isHidden() || sublayer->m_mask || sublayer->m_shouldRasterize)
            return false;
        const LayerState sub = stateOf(*sublayer);
        const gfx::Color& colour = sub.backgroundColor;
        const bool plain = colour.kind() == gfx::Color::Kind::Rgb || colour.kind() == gfx::Color::Kind::Grey;
        const gfx::AffineTransform place = sub.toSuperlayer();
        if (!plain || colour.alpha() < 1 || sub.opacity < 1 || sub.cornerRadius > 0 || place.b != 0 ||
            place.c != 0 || !(place.a > 0) || !(place.d > 0))
            return false;
        const gfx::Rect covered = place.apply(sub.bounds.standardized());
        return covered.minX() <= clip.minX() && covered.minY() <= clip.minY() &&
               covered.maxX() >= clip.maxX() && covered.maxY() >= clip.maxY();
    });
}

// Gives the area the body may cover in the layer's own space, always counting the bounds even if
// nothing is painted there. A layer that clips to its bounds ends there, so its sublayers need no
// visit.
gfx::Rect LayerRenderer::Pass::bodyExtent(const Layer& layer, const LayerState& s) const {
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

// Tighter than bodyExtent(): the bounds count only if the layer paints them, and the result is
// null when nothing shows. Sublayers too faint to be painted are left out, by the same limit
// renderLayer() uses.
gfx::Rect LayerRenderer::Pass::inkExtent(const Layer& layer, const LayerState& s) const {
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
    // The clip is applied before the shadow is added, because a shadow falls outside the bounds
    // even when the body is clipped. The mask comes last, since it cuts the shadow as well.
    if (layer.m_masksToBounds)
        extent = extent.intersection(b);
    if (extent.isNull())
        return extent;
    if (s.shadowOpacity > 0) {
        gfx::Rect shape = layer.m_shadowPath ? layer.m_shadowPath->bounds() : extent;
        // For a shadow radius of 10 the margin is ceil(15 + 2) = 17. With an offset of {0, 3} the
        // shadow's area then reaches 17 past both sides, 14 past minY and 20 past maxY.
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

// Tells whether a running animation changes the body itself. Placement, opacity and shadow of this
// layer lie outside its body, and the prefixes also match longer paths such as "position.x". For a
// sublayer any animation counts, since even a move alters what this body shows.
bool LayerRenderer::Pass::bodyAnimating(const Layer& layer) const {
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

gfx::Rect LayerRenderer::Pass::paintedExtent(const Layer& layer, const LayerState& s) const {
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
    // Grown outward to whole units, so a clip made from it does not cut partly covered edges. A
    // null extent is passed on as it is.
    return extent.isNull() ? extent : extent.integral();
}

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
    // Without a start layer painting begins at the root.
    pass.started = from == nullptr;
    const gfx::Size size = context.size();
    // The small amount taken off before rounding up absorbs floating-point error: a product of
    // 100.0000000001 gives 100 pixels, not 101.
    pass.deviceClip =
        gfx::Rect{0, 0, std::ceil(size.width * scale - 1e-9), std::ceil(size.height * scale - 1e-9)};
    // The root is drawn without its own position or transform, so its bounds' origin falls on the
    // context's origin.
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

// True means that an opaque background covers the whole frame, so earlier pixels need not be kept.
// False only means that none was found, which is the answer in each unclear case.
bool LayerRenderer::paintsOverAll(Layer& root, gfx::Size pixels, double scale, double time) {
    Pass pass{measuringContext(), scale, time, true};
    // The frame's pixels, in the root's bounds space.
    const gfx::Rect frame{0, 0, pixels.width / scale, pixels.height / scale};
    // The frame is in the root's space: 300 by 600 pixels at scale 2 are 150 by 300 units.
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
            // A turned or mirrored layer is given up along with its sublayers, because the
            // covering test compares upright rectangles.
            if (s.opacity < 1 || toRoot.b != 0 || toRoot.c != 0 || !(toRoot.a > 0) || !(toRoot.d > 0))
                return false;
            const gfx::Rect bounds = toRoot.apply(s.bounds.standardized());
            const gfx::Color& colour = s.backgroundColor;
            const bool plain =
                colour.kind() == gfx::Color::Kind::Rgb || colour.kind() == gfx::Color::Kind::Grey;
            if (plain && colour.alpha() >= 1 && s.cornerRadius <= 0 && covers(bounds))
                return true;
            // A clip that is rounded or smaller than the frame could cut a covering sublayer
            // short, so the search ends there. With the root at depth 0, five levels are looked
            // at.
            if ((layer.m_masksToBounds && !(s.cornerRadius <= 0 && covers(bounds))) || depth == kDepth)
                return false;
            return std::any_of(layer.m_sublayers.begin(), layer.m_sublayers.end(), [&](const auto& sublayer) {
                return walk(*sublayer, pass.stateOf(*sublayer).toSuperlayer().concatenating(toRoot),
                            depth + 1);
            });
        };
    const LayerState s = pass.stateOf(root);
    // Begins with the same shift by the bounds' origin that renderTreeSpan() gives the root.
    return walk(root, gfx::AffineTransform::translation(-s.bounds.origin.x, -s.bounds.origin.y), 0);
}

// Advances the number that frameOf() reports for layers of this tree, so it has to be called on
// the same thread that paints. The table holds the root weakly and does not keep a tree alive.
void LayerRenderer::beginFrame(Layer& root) {
    auto& frames = framesBegun();
    auto found = frames.find(&root);
    if (found == frames.end() || found->second.root.expired()) {
        // A tree met for the first time: those gone since leave the table.
        std::erase_if(frames, [](const auto& entry) { return entry.second.root.expired(); });
        // Looked up afresh because the cleanup may have erased the entry that found pointed to.
        found = frames.insert_or_assign(&root, TreeFrames{root.weak_from_this(), 2}).first;
    }
    ++found->second.frame;
}

std::shared_ptr<gfx::Image> LayerRenderer::renderToImage(Layer& layer, double scale, double time) {
    // The image is sized by the animated bounds at that time, matching what the pass then paints.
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
        // Puts the point at the centre of the single pixel. At scale 2 half is 0.25, so the point
        // {10, 20} is shifted by {-9.75, -19.75} and lands on 0.25, the middle of a pixel 0.5
        // wide. Where nothing is painted the bytes stay zero.
        const double half = 0.5 / scale;
        context.translate(half - point.x, half - point.y);
        Pass pass{context, scale, time, true};
        // With a one-pixel clip culling leaves out nearly everything that does not reach the
        // point.
        pass.cull = true;
        pass.renderLayer(layer, false);
    }
    return pixel;
}

// ---- Layer members that draw ----------------------------------------------------

void Layer::render(gfx::Context& context) {
    // Paints the model values: the last argument leaves running animations out.
    LayerRenderer::render(*this, context, context.scale(), core::RunLoop::main().now(), false);
}

void Layer::displayIfNeeded(double scale) {
    // The model's size is used, not the animated one, so an animation of the bounds stretches one
    // backing image instead of drawing a new one each frame.
    gfx::Size size = m_model.bounds.standardized().size;
    bool resized = m_backing && (size != m_backingSize || scale != m_backingScale);
    // A new size or scale alone keeps the old image unless the layer asks to be redrawn on bounds
    // changes.
    if (!m_needsDisplay && !(resized && m_needsDisplayOnBoundsChange))
        return;
    // Cleared before drawing, so a setNeedsDisplay() made during it stays pending for the next
    // pass.
    m_needsDisplay = false;
    if (m_drawsNothing || size.isEmpty()) {
        m_backing = nullptr;
        return;
    }
    bool drew = false;
    gfx::ImageRenderer renderer(size, scale);
    auto drawLayer = [&](gfx::Context& context) {
        // Lets the delegate draw in bounds coordinates, even when the bounds do not start at zero.
        context.translate(-m_model.bounds.origin.x, -m_model.bounds.origin.y);
        drew = draw(context);
        return drew;
    };
    // A layer that drew last time most likely draws again: straight into its new backing image.
    auto image = m_backing ? renderer.image(drawLayer) : drawIfAny(renderer, drawLayer);
    if (!drew) {
        // Remembered until the next setNeedsDisplay(), and the backing image is dropped so that
        // stale content does not stay on screen.
        m_drawsNothing = true;
        m_backing = nullptr;
        return;
    }
    m_backing = image;
    // Recorded with the image so that the next call can tell whether the size or scale has changed
    // since.
    m_backingSize = size;
    m_backingScale = scale;
}

} // namespace ui
