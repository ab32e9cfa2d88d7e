/*
 * Applies alpha, blend mode and shadow to drawing, and runs transparency layers, by way of nested
 * offscreen groups. Impl::openGroup sends `cr` into a pooled surface or a group of Cairo's own and
 * notes which in `enclosing`; closeGroup undoes the newest one and answers its content as a
 * pattern, so the two must pair up. With a shadow, render() draws into such a group and
 * composite() casts the shadow from the group's alpha. A layer keeps its group open between its
 * begin and end calls, then goes through composite() or is painted through a mask image. `stack`,
 * `layerDepths` and Cairo's saves must move in step.
 */
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/MaskCache.h>

#include "ContextImpl.h"
#include "ContextParts.h"
#include "GaussianBlur.h"
#include "MaskCacheParts.h"
#include "OffscreenPool.h"
#include "PixelBufferPool.h"
#include "PixelConversion.h"
#include "ShadowedComposite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

// Context: transparency layers and shadows, and the groups both draw into.
namespace gfx {

using namespace context_parts;

namespace {

// Without a default label a compiler can warn about a mode that has no case; the return after the
// switch serves values not listed. Cairo's IN, OUT, DEST_IN and DEST_ATOP also change the target
// outside the drawn shape, up to the clip, so these modes depend on the clip being right.
cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
        return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay:
        return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken:
        return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn:
        return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference:
        return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion:
        return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue:
        return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation:
        return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color:
        return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity:
        return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear:
        return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy:
        return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn:
        return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut:
        return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop:
        return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver:
        return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn:
        return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut:
        return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop:
        return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::Xor:
        return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusLighter:
        return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

// A colour as one premultiplied ARGB32 pixel.
std::uint32_t premultipliedPixel(const Color::Components& c) {
    // Colour levels are multiplied by alpha before rounding, as ARGB32 expects. Opaque red at
    // alpha 0.5 gives 127.5, rounded to 128, in both alpha and red: 0x80800000.
    const double a = clamp01(c.alpha);
    const auto level = [](double v) { return std::uint32_t(std::lround(clamp01(v) * 255)); };
    return level(a) << 24 | level(c.red * a) << 16 | level(c.green * a) << 8 | level(c.blue * a);
}

// Cairo tells user data apart by the key's address, so its content does not matter.
const cairo_user_data_key_t kPooledAlphaKey{};

// What a shadow surface owns through its user data. The size travels with the bytes because the
// pool asks for it when they come back.
struct PooledAlpha {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size{0};
};

// Cairo calls this when the surface goes away. The unique_ptr takes the struct back, so it is
// deleted here once its bytes have gone to the pool.
void releasePooledAlpha(void* data) {
    std::unique_ptr<PooledAlpha> alpha(static_cast<PooledAlpha*>(data));
    PixelBufferPool::giveBack(std::move(alpha->bytes), alpha->size);
}

// A cleared A8 surface, `width` a multiple of 4 (tight rows), over a buffer of the pixel pool: a
// shadow as large as the last one costs no fresh pages.
cairo_surface_t* clearedAlphaSurface(int width, int height) {
    auto alpha = std::make_unique<PooledAlpha>();
    alpha->size = std::size_t(width) * std::size_t(height);
    alpha->bytes = PixelBufferPool::shared().take(alpha->size);
    // A buffer from the pool may hold old pixels, and the blur reads the margins around the copied
    // alpha too.
    std::memset(alpha->bytes.get(), 0, alpha->size);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(alpha->bytes.get(), CAIRO_FORMAT_A8, width, height, width);
    // The buffer passes to the surface only after both calls succeed. Until then `alpha` still
    // owns it, and on failure frees it after the surface over it has been destroyed.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_set_user_data(surface, &kPooledAlphaKey, alpha.get(), releasePooledAlpha) ==
            CAIRO_STATUS_SUCCESS) {
        static_cast<void>(alpha.release());
        return surface;
    }
    // Not over the buffer after all: a surface of Cairo's own.
    cairo_surface_destroy(surface);
    return cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
}

} // namespace

// Without a shadow the paint goes straight to the target with the state's alpha and blend mode.
// With one, the content has to exist as pixels first, so it goes through a group and composite().
void Context::Impl::render(const std::function<void(cairo_t*, double)>& paint, const PixelBox* ink) {
    if (!state.shadow.active()) {
        // The save also undoes clips, sources and matrices that `paint` sets on the context.
        cairo_save(cr);
        cairo_set_operator(cr, cairoOperator(state.blend));
        paint(cr, state.alpha);
        cairo_restore(cr);
        return;
    }
    // A shadow that cannot go straight onto the target goes under the content in the content's own
    // group: the group then covers where the shadow reaches too.
    const bool straight = state.alpha >= 1 && state.blend == BlendMode::Normal;
    // Stays empty without `ink`, and the group then covers the clip. When the shadow can go
    // straight onto the target, the group needs to hold no more than the ink.
    std::optional<PixelBox> reach;
    if (ink && !straight)
        reach = shadowReach(*ink);
    openGroup(reach ? &*reach : ink);
    // Plain over at full alpha inside the group: composite() applies the state's alpha and blend
    // mode, which would otherwise count twice.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    paint(cr, 1);
    // This also puts the outer context back in `cr`, which composite() draws on.
    cairo_pattern_t* content = closeGroup();
    composite(content, state, ink);
    cairo_pattern_destroy(content);
}

// Paints the content with its shadow beneath, choosing among four routes: both straight onto the
// target, ShadowedComposite, the shadow added under the content in its own group, or a new group
// for the two. The third changes the content's pixels, so a caller should composite a pattern
// once. The caller still destroys it.
void Context::Impl::composite(cairo_pattern_t* content, const State& s, const PixelBox* ink) {
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    // A pattern from cairo_pop_group carries a matrix for the user space of its group. Here the
    // drawing is in device space, so both matrices must be the identity.
    cairo_pattern_set_matrix(content, &identity);
    cairo_save(cr);
    cairo_identity_matrix(cr);

    cairo_pattern_t* combined = content;
    cairo_surface_t* group = nullptr;
    // The shadow is made from pixels, so this needs a group held in an image; other content goes
    // on to the plain paint at the end.
    if (s.shadow.active() && cairo_pattern_get_surface(content, &group) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(group) == CAIRO_SURFACE_TYPE_IMAGE) {
        double ox = 0, oy = 0;
        cairo_surface_get_device_offset(group, &ox, &oy);
        const int gw = cairo_image_surface_get_width(group);
        const int gh = cairo_image_surface_get_height(group);
        // The part of the group that casts the shadow: the ink (the group may reach further, to take
        // the shadow), or all of it.
        int cx0 = 0, cy0 = 0, cx1 = gw, cy1 = gh;
        if (ink) {
            // Adding the device offset turns device positions into the group's pixels: with ox =
            // -10, ink from 12.5 starts in pixel floor(2.5) = 2. The right and bottom edges are
            // clamped from cx0 and cy0 up, so ink outside the group gives a size of zero, not a
            // negative one.
            cx0 = std::clamp(int(std::floor(ink->x0 + ox)), 0, gw);
            cy0 = std::clamp(int(std::floor(ink->y0 + oy)), 0, gh);
            cx1 = std::clamp(int(std::ceil(ink->x1 + ox)), cx0, gw);
            cy1 = std::clamp(int(std::ceil(ink->y1 + oy)), cy0, gh);
        }
        const int cw = cx1 - cx0, ch = cy1 - cy0;
        const double sigma = std::max(0.0, s.shadow.blur) * scale / 2;
        // A Gaussian has nearly faded out at three sigma. A blur of 10 at scale 2 gives sigma 10
        // and a margin of 32; a cast part 101 wide then needs 165 pixels, which the next step
        // rounds up to 168.
        const int margin = int(std::ceil(sigma * 3)) + 2;
        // A8 rows are padded to 4 bytes; a width of a multiple of 4 keeps them tight for the blur.
        const int sw = (cw + 2 * margin + 3) / 4 * 4;
        const int sh = ch + 2 * margin;
        cairo_surface_t* shadow = clearedAlphaSurface(sw, sh);
        if (cairo_surface_status(shadow) == CAIRO_STATUS_SUCCESS) {
            // Cairo must finish pending drawing before the pixels are read or written directly.
            cairo_surface_flush(group);
            cairo_surface_flush(shadow);
            unsigned char* data = cairo_image_surface_get_data(shadow);
            // Direct copying relies on four bytes per pixel in the group and tight rows in the
            // shadow; other layouts are painted by Cairo instead.
            if (cairo_image_surface_get_format(group) == CAIRO_FORMAT_ARGB32 &&
                cairo_image_surface_get_stride(shadow) == sw) {
                // The alpha of the group's premultiplied pixels, read straight.
                const unsigned char* pixels = cairo_image_surface_get_data(group);
                const std::size_t stride = std::size_t(cairo_image_surface_get_stride(group));
                // Row y of the cast part lands in row margin + y, starting at column margin, which
                // leaves room for the blur on each side.
                for (int y = 0; y < ch; ++y)
                    pixel::convert(
                        {pixels + stride * std::size_t(cy0 + y) + std::size_t(cx0) * 4, std::size_t(cw) * 4},
                        Image::Format::BGRA8Premultiplied, Image::Format::A8, std::size_t(cw),
                        {data + std::size_t(sw) * std::size_t(margin + y) + margin, std::size_t(cw)});
            } else {
                cairo_t* sc = cairo_create(shadow);
                // The group's device offset still applies when it is a source: undo it, so the cast
                // part's first pixel lands at (margin, margin) wherever the group lies on the target.
                cairo_set_source_surface(sc, group, margin + ox - cx0, margin + oy - cy0);
                cairo_paint(sc);
                cairo_destroy(sc);
                cairo_surface_flush(shadow);
            }
            if (sigma > 0)
                blur::gaussian({data, std::size_t(sw) * sh}, sw, sh, 1, sigma);
            // The pixels changed behind Cairo's back, so it must be told before the surface serves
            // as a mask.
            cairo_surface_mark_dirty(shadow);

            // The offset goes through the base transform and not the current matrix, so turning or
            // scaling the drawing leaves the shadow's direction and distance alone.
            const Size offset = base.apply(s.shadow.offset);
            const auto sc2 = s.shadow.color.resolved(style).components();
            // Device position of the shadow's first pixel. With ox = -40, cx0 = 5, a margin of 32
            // and an offset of 3 it is 40 + 5 - 32 + 3 = 16.
            const double shadowX = -ox + cx0 - margin + offset.width;
            const double shadowY = -oy + cy0 - margin + offset.height;
            if (s.alpha >= 1 && s.blend == BlendMode::Normal) {
                // Shadow, then content, straight onto the target: over at full alpha is associative, so
                // a group of the two composited over would give the same pixels (up to rounding).
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                // The shadow holds coverage alone; used as a mask, it lets this colour through.
                cairo_set_source_rgba(cr, clamp01(sc2.red), clamp01(sc2.green), clamp01(sc2.blue),
                                      clamp01(sc2.alpha));
                cairo_mask_surface(cr, shadow, shadowX, shadowY);
                cairo_surface_destroy(shadow);
                cairo_set_source(cr, content);
                cairo_paint(cr);
                cairo_restore(cr);
                return;
            }
            // The shadow's pixels that can show: those inside the clip.
            double kx0 = 0, ky0 = 0, kx1 = 0, ky1 = 0;
            cairo_clip_extents(cr, &kx0, &ky0, &kx1, &ky1);
            const double vx0 = std::max(kx0, shadowX), vy0 = std::max(ky0, shadowY);
            const double vx1 = std::min(kx1, shadowX + sw), vy1 = std::min(ky1, shadowY + sh);
            // True as well when no part of the shadow shows inside the clip. A group over 0 to 100
            // holds a shadow over 90 to 130 if the clip ends at 100, because just 90 to 100
            // counts.
            const bool groupHoldsShadow =
                vx0 >= vx1 || vy0 >= vy1 || (vx0 >= -ox && vy0 >= -oy && vx1 <= -ox + gw && vy1 <= -oy + gh);
            // ShadowedComposite takes whole positions; a shadow between pixels needs Cairo's
            // sampling. When draw() answers false, the Cairo routes below take over.
            const bool wholeShadowPixels = shadowX == std::floor(shadowX) && shadowY == std::floor(shadowY);
            if (groupHoldsShadow && s.blend == BlendMode::Normal && wholeShadowPixels &&
                ShadowedComposite::draw(cr, group, shadow, int(shadowX), int(shadowY),
                                        premultipliedPixel(sc2), s.alpha)) {
                cairo_surface_destroy(shadow);
                cairo_restore(cr);
                return;
            }
            if (groupHoldsShadow) {
                // The shadow goes under the content in the content's own group (content over shadow),
                // which is then composited once.
                cairo_t* gc = cairo_create(group);
                // Destination-over puts the shadow beneath the pixels already there. The group's
                // device offset applies to this context too, so shadowX and shadowY stay device
                // positions.
                cairo_set_operator(gc, CAIRO_OPERATOR_DEST_OVER);
                cairo_set_source_rgba(gc, clamp01(sc2.red), clamp01(sc2.green), clamp01(sc2.blue),
                                      clamp01(sc2.alpha));
                cairo_mask_surface(gc, shadow, shadowX, shadowY);
                cairo_destroy(gc);
                cairo_surface_flush(group);
            } else {
                const PixelBox both{std::floor(std::min(-ox, shadowX)), std::floor(std::min(-oy, shadowY)),
                                    std::ceil(std::max(-ox + gw, shadowX + sw)),
                                    std::ceil(std::max(-oy + gh, shadowY + sh))};
                // Until closeGroup, `cr` draws into the new group, so the operator and sources set
                // here do not reach the target. The bounds are rounded outwards to whole pixels,
                // as PixelBox requires.
                openGroup(&both);
                cairo_identity_matrix(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                cairo_set_source_rgba(cr, clamp01(sc2.red), clamp01(sc2.green), clamp01(sc2.blue),
                                      clamp01(sc2.alpha));
                cairo_mask_surface(cr, shadow, shadowX, shadowY);
                cairo_set_source(cr, content);
                cairo_paint(cr);
                combined = closeGroup();
                cairo_pattern_set_matrix(combined, &identity);
            }
        }
        cairo_surface_destroy(shadow);
    }
    // Shadow and content are blended as one picture. At alpha 0.5, painting them one after the
    // other would let the shadow show through an opaque shape.
    cairo_set_operator(cr, cairoOperator(s.blend));
    cairo_set_source(cr, combined);
    cairo_paint_with_alpha(cr, s.alpha);
    // A group made here is destroyed here; `content` belongs to the caller.
    if (combined != content)
        cairo_pattern_destroy(combined);
    cairo_restore(cr);
}

// The save comes before the group opens, so that its restore falls on the outer context once the
// group is closed. The depth is recorded after the save, so closeTransparencyLayer can tell this
// save from those made inside the layer.
void Context::beginTransparencyLayer() {
    save();
    auto& impl = *m_impl;
    impl.openGroup();
    impl.layerDepths.push_back(impl.stack.size());
    // Drawing inside the layer starts plain. The alpha, blend mode and shadow from before it sit
    // in the saved state and apply to the layer as a whole when it ends.
    impl.state.alpha = 1;
    impl.state.blend = BlendMode::Normal;
    impl.state.shadow = {};
}

void Context::endTransparencyLayer(const Image& mask, const Rect& rect,
                                   const AffineTransform& maskTransform) {
    // This cache lives for one call, so no samples carry over to a later frame.
    MaskCache once;
    endTransparencyLayer(mask, rect, maskTransform, once, 0);
}

// Paints the layer's content through the mask's alpha, placed in `rect` under `maskTransform`,
// with the alpha and blend mode from before the layer. An empty rectangle or a mask without pixels
// draws nothing, and the content is dropped.
void Context::endTransparencyLayer(const Image& mask, const Rect& rect, const AffineTransform& maskTransform,
                                   MaskCache& cache, std::uint64_t generation) {
    auto& impl = *m_impl;
    cairo_pattern_t* content = impl.closeTransparencyLayer();
    if (!content)
        return;

    // Read after the layer is closed, since closing a pooled group changes impl.cr.
    cairo_t* cr = impl.cr;
    const Rect r = rect.standardized();
    cairo_save(cr);
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    // The group is in device space.
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_pattern_set_matrix(content, &identity);
    cairo_identity_matrix(cr);
    // Cairo ties a source to the matrix in force when it is set. Setting it under the identity
    // keeps the content in place when the mask's transform is applied afterwards.
    cairo_set_source(cr, content);
    cairo_set_matrix(cr, &user);
    cairo_matrix_t m = toCairo(maskTransform);
    cairo_transform(cr, &m);
    if (!r.isEmpty() && mask.pixelWidth() > 0) {
        const AffineTransform toUser = imageToRect(mask, r);
        // chooseSource reads the context's matrix to pick a level, so the mask's transform must
        // already be in it.
        const Source source = chooseSource(impl, mask, toUser);
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);
        cairo_new_path(cr);
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        // imagePattern repeats the mask's edge pixels outwards; without this clip they would let
        // content through outside the rectangle.
        cairo_clip(cr);
        cairo_set_operator(cr, cairoOperator(impl.state.blend));
        cairo_pattern_t* p = nullptr;
        cairo_surface_t* samples = nullptr;
        if (source.filter == CAIRO_FILTER_BILINEAR) {
            // Bilinear masks are sampled once per device pixel into an alpha image that the cache keeps:
            // each frame's mask operation is then unscaled (a scaled, filtered mask is the slowest thing
            // Cairo does per pixel), and the same for any part of the mask drawn.
            const AffineTransform toDevice = AffineTransform::scale(1 / source.sx, 1 / source.sy)
                                                 .concatenating(toUser)
                                                 .concatenating(fromCairo(ctm));
            // The boxes below are in device pixels less the placement's offset, the terms in which
            // the cache keeps its samples.
            const MaskCache::Placement placement(source.image, toDevice, generation);
            const Rect onDevice = fromCairo(ctm).apply(r);
            const MaskCache::Box footprint{pixelFloor(onDevice.minX()) - placement.offsetX,
                                           pixelFloor(onDevice.minY()) - placement.offsetY,
                                           pixelCeil(onDevice.maxX()) - placement.offsetX,
                                           pixelCeil(onDevice.maxY()) - placement.offsetY};
            // From here on the matrix stays the identity: the clip extents come out in device
            // space, and each sample meets one device pixel.
            cairo_identity_matrix(cr);
            double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
            cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
            const MaskCache::Box clip{pixelFloor(cx0) - placement.offsetX,
                                      pixelFloor(cy0) - placement.offsetY, pixelCeil(cx1) - placement.offsetX,
                                      pixelCeil(cy1) - placement.offsetY};
            // Samples are needed only where the mask and the clip meet. When they do not meet, `p`
            // stays null and nothing is painted.
            const MaskCache::Box needed = footprint.intersection(clip);
            if (!needed.isEmpty()) {
                const MaskCache::Raster& raster = cache.prepare(placement, footprint, needed);
                // Cairo asks for a writable pointer, but a surface used as a mask is just read. It
                // borrows the cache's bytes, so it must be finished before they can change.
                samples = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(raster.alpha.data()),
                                                              CAIRO_FORMAT_A8, raster.box.x1 - raster.box.x0,
                                                              raster.box.y1 - raster.box.y0, raster.stride);
                p = cairo_pattern_create_for_surface(samples);
                cairo_matrix_t at;
                // A pattern matrix maps device positions to samples, hence the minus signs. With
                // box.x0 = 5 and an offset of 100, device pixel 105 reads sample 0.
                cairo_matrix_init_translate(&at, -(raster.box.x0 + placement.offsetX),
                                            -(raster.box.y0 + placement.offsetY));
                cairo_pattern_set_matrix(p, &at);
                cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
                cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
            }
        } else {
            p = imagePattern(source, toUser);
        }
        if (p) {
            if (impl.state.alpha >= 1) {
                cairo_mask(cr, p);
            } else {
                // cairo_mask takes no alpha, so the masked content is collected in a group and
                // then painted with it.
                cairo_push_group(cr);
                cairo_mask(cr, p);
                cairo_pop_group_to_source(cr);
                cairo_set_operator(cr, cairoOperator(impl.state.blend));
                cairo_paint_with_alpha(cr, impl.state.alpha);
            }
            cairo_pattern_destroy(p);
        }
        if (samples) {
            // The pixels belong to the cache: Cairo lets go of them here.
            cairo_surface_finish(samples);
            cairo_surface_destroy(samples);
        }
    }
    cairo_restore(cr);
    cairo_pattern_destroy(content);
}

void Context::endTransparencyLayer() {
    auto& impl = *m_impl;
    if (cairo_pattern_t* content = impl.closeTransparencyLayer()) {
        // Closing the layer has already brought back the state from before it, so this is the
        // alpha, blend mode and shadow that the whole layer gets. Without `ink`, the whole group
        // casts the shadow.
        impl.composite(content, impl.state);
        cairo_pattern_destroy(content);
    }
}

// Unwinds in the reverse order of beginTransparencyLayer. If the layer began at stack size 3 and
// two saves are still open, the loop goes from 5 to 3, the group closes, and the last pop leaves
// 2.
cairo_pattern_t* Context::Impl::closeTransparencyLayer() {
    if (layerDepths.empty())
        return nullptr;
    // Close saves left open inside the layer (the restore that began it stays for below).
    while (stack.size() > layerDepths.back()) {
        state = stack.back();
        stack.pop_back();
        cairo_restore(cr);
    }
    // The group closes between the two kinds of restore: the saves above belong to the group's
    // context, the one below to the context around it.
    cairo_pattern_t* content = closeGroup();
    layerDepths.pop_back();
    state = stack.back();
    stack.pop_back();
    cairo_restore(cr);
    return content;
}

Context::Impl::PixelBox Context::Impl::shadowReach(const PixelBox& ink) const {
    if (!state.shadow.active())
        return ink;
    // As composite() places the blurred shadow: its margin, the offset, and the alpha rows' rounding.
    const double sigma = std::max(0.0, state.shadow.blur) * scale / 2;
    // For ink from x = 100 to 200, a blur of 10 at scale 1 and an offset of 30, sigma is 5 and the
    // margin 21, so the reach is min(100, 109) = 100 to max(200, 251) = 251. Keep this in step
    // with composite(): too small a reach sends it to a second group.
    const double margin = std::ceil(sigma * 3) + 2 + 4;
    const Size offset = base.apply(state.shadow.offset);
    return {std::floor(std::min(ink.x0, ink.x0 + offset.width - margin)),
            std::floor(std::min(ink.y0, ink.y0 + offset.height - margin)),
            std::ceil(std::max(ink.x1, ink.x1 + offset.width + margin)),
            std::ceil(std::max(ink.y1, ink.y1 + offset.height + margin))};
}

std::uint64_t Context::groupBuffersMade() {
    return OffscreenPool::shared().buffersMade();
}

// A pooled surface is used when the target is an unscaled image, the clip can be set again, and
// some area is left to cover; otherwise Cairo's push_group does the work. A pooled group has a
// context of its own, so everything drawing depends on is copied over by hand.
void Context::Impl::openGroup(const PixelBox* bounds) {
    cairo_t* group = nullptr;
    // Inside a group of Cairo's own this is that group's surface, not the one the context was made
    // for.
    cairo_surface_t* target = cairo_get_group_target(cr);
    double targetScaleX = 1, targetScaleY = 1;
    cairo_surface_get_device_scale(target, &targetScaleX, &targetScaleY);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE && targetScaleX == 1 &&
        targetScaleY == 1) {
        // The clip in device space: whole-pixel rectangles are set again as they are, any other clip
        // through the clip steps that made it.
        cairo_matrix_t user;
        cairo_get_matrix(cr, &user);
        // Clip rectangles and extents are answered in user space, so the identity makes them
        // device positions; the user matrix goes back right after.
        cairo_identity_matrix(cr);
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
        double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
        cairo_set_matrix(cr, &user);
        const bool rectangles = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles > 0;
        const bool steps =
            !rectangles && clip->status == CAIRO_STATUS_CLIP_NOT_REPRESENTABLE && state.clips != nullptr;
        if (rectangles || steps) {
            double offsetX = 0, offsetY = 0;
            cairo_surface_get_device_offset(target, &offsetX, &offsetY);
            // The group covers the clip's extents inside the target, in the target's pixels.
            double x0 = cairo_image_surface_get_width(target), y0 = cairo_image_surface_get_height(target);
            // The box starts inside out, so the first rectangle can pull its edges into place.
            double x1 = 0, y1 = 0;
            if (rectangles) {
                for (int i = 0; i < clip->num_rectangles; ++i) {
                    const auto& r = clip->rectangles[i];
                    // Rounding outwards keeps partly covered pixels: a rectangle from 2.5 to 7.5
                    // takes pixels 2 up to 8.
                    x0 = std::min(x0, std::floor(r.x + offsetX));
                    y0 = std::min(y0, std::floor(r.y + offsetY));
                    x1 = std::max(x1, std::ceil(r.x + r.width + offsetX));
                    y1 = std::max(y1, std::ceil(r.y + r.height + offsetY));
                }
            } else {
                x0 = std::floor(cx0 + offsetX);
                y0 = std::floor(cy0 + offsetY);
                x1 = std::ceil(cx1 + offsetX);
                y1 = std::ceil(cy1 + offsetY);
            }
            if (bounds) {
                // The bounds are in device space; the target's offset turns them into its pixels,
                // like the box they narrow.
                x0 = std::max(x0, bounds->x0 + offsetX);
                y0 = std::max(y0, bounds->y0 + offsetY);
                x1 = std::min(x1, bounds->x1 + offsetX);
                y1 = std::min(y1, bounds->y1 + offsetY);
            }
            x0 = std::max(x0, 0.0);
            y0 = std::max(y0, 0.0);
            x1 = std::min(x1, double(cairo_image_surface_get_width(target)));
            y1 = std::min(y1, double(cairo_image_surface_get_height(target)));
            cairo_surface_t* surface =
                x1 > x0 && y1 > y0 ? OffscreenPool::shared().take(int(x1 - x0), int(y1 - y0)) : nullptr;
            if (surface) {
                // Drawing code keeps its device positions. With no offset on the target and a
                // group starting at pixel 40, the offset is -40 and device x = 40 lands in the
                // surface's first column.
                cairo_surface_set_device_offset(surface, offsetX - x0, offsetY - y0);
                group = cairo_create(surface);
                // The new context holds its own reference, so the surface lives as long as it
                // does.
                cairo_surface_destroy(surface);
                // What Cairo's group would keep: clip, CTM, line style, fill rule, operator,
                // source and the current path. (The surface's own edges keep drawing inside
                // `bounds`.)
                if (rectangles) {
                    for (int i = 0; i < clip->num_rectangles; ++i) {
                        const auto& r = clip->rectangles[i];
                        // The rectangles join one path and are clipped together; clipping them one
                        // by one would keep just their overlap.
                        cairo_rectangle(group, r.x, r.y, r.width, r.height);
                    }
                    cairo_clip(group);
                } else {
                    std::vector<const ClipStep*> oldestFirst;
                    for (const ClipStep* step = state.clips.get(); step; step = step->previous.get())
                        oldestFirst.push_back(step);
                    // The steps are linked newest first, so they are replayed backwards. Each clip
                    // narrows the one before it, with the fill rule, antialiasing and tolerance it
                    // was made with.
                    for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend(); ++it) {
                        cairo_new_path(group);
                        cairo_append_path(group, (*it)->path.get());
                        cairo_set_fill_rule(group, (*it)->rule);
                        cairo_set_antialias(group, (*it)->antialias);
                        cairo_set_tolerance(group, (*it)->tolerance);
                        cairo_clip(group);
                    }
                }
                // Set after the clip, whose rectangles and paths are in device space and need the
                // identity a new context starts with.
                cairo_set_matrix(group, &user);
                cairo_set_line_width(group, cairo_get_line_width(cr));
                cairo_set_line_cap(group, cairo_get_line_cap(cr));
                cairo_set_line_join(group, cairo_get_line_join(cr));
                cairo_set_miter_limit(group, cairo_get_miter_limit(cr));
                const int dashes = cairo_get_dash_count(cr);
                if (dashes > 0) {
                    std::vector<double> lengths(std::size_t(dashes), 0);
                    double phase = 0;
                    cairo_get_dash(cr, lengths.data(), &phase);
                    cairo_set_dash(group, lengths.data(), dashes, phase);
                }
                // These come after the clip steps, which leave their own antialiasing, fill rule
                // and tolerance on the context.
                cairo_set_antialias(group, cairo_get_antialias(cr));
                cairo_set_fill_rule(group, cairo_get_fill_rule(cr));
                cairo_set_tolerance(group, cairo_get_tolerance(cr));
                cairo_set_operator(group, cairo_get_operator(cr));
                cairo_set_source(group, cairo_get_source(cr));
                // The path is copied in user space, so both contexts must have the same matrix by
                // now.
                if (cairo_has_current_point(cr)) {
                    cairo_path_t* path = cairo_copy_path(cr);
                    cairo_append_path(group, path);
                    cairo_path_destroy(path);
                }
                // A context in error would drop later drawing silently, so Cairo's own group takes
                // its place.
                if (cairo_status(group) != CAIRO_STATUS_SUCCESS) {
                    cairo_destroy(group);
                    group = nullptr;
                }
            }
        }
        cairo_rectangle_list_destroy(clip);
    }
    if (!group) {
        // Cairo's group covers the clip's extents: a bounding clip keeps it to `bounds`.
        if (bounds) {
            // closeGroup undoes this save, and the bounding clip with it, when boundSaved is set.
            cairo_save(cr);
            cairo_matrix_t user;
            cairo_get_matrix(cr, &user);
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, bounds->x0, bounds->y0, bounds->x1 - bounds->x0, bounds->y1 - bounds->y0);
            cairo_clip(cr);
            cairo_set_matrix(cr, &user);
        }
        cairo_push_group(cr);
        // A null outer context marks a group of Cairo's own, for which `cr` stays the same.
        enclosing.push_back({nullptr, bounds != nullptr});
        return;
    }
    // The group carries the path now, and closeGroup appends it again; left here, it would be
    // doubled.
    cairo_new_path(cr);
    enclosing.push_back({cr, false});
    cr = group;
}

// Ends the newest group and hands its content to the caller, who destroys the pattern. For a
// pooled group it also puts the context around it back in `cr`.
cairo_pattern_t* Context::Impl::closeGroup() {
    const Enclosing around = enclosing.empty() ? Enclosing{} : enclosing.back();
    if (!enclosing.empty())
        enclosing.pop_back();
    if (!around.outer) {
        // The pop comes before the restore, because the save holding the bounding clip was made
        // outside the group.
        cairo_pattern_t* content = cairo_pop_group(cr);
        if (around.boundSaved)
            cairo_restore(cr);
        return content;
    }
    cairo_t* group = cr;
    cr = around.outer;
    // As with Cairo's group, a path begun inside carries on outside.
    if (cairo_has_current_point(group)) {
        cairo_path_t* path = cairo_copy_path(group);
        cairo_append_path(cr, path);
        cairo_path_destroy(path);
    }
    cairo_surface_t* surface = cairo_get_target(group);
    cairo_surface_flush(surface);
    // cairo_get_target lends the surface without a reference. The pattern takes one of its own, so
    // it has to be made before the group's context is destroyed.
    cairo_pattern_t* content = cairo_pattern_create_for_surface(surface);
    cairo_destroy(group);
    return content;
}

} // namespace gfx
