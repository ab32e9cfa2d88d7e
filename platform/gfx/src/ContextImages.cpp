#include <gfx/Context.h>
#include <gfx/Image.h>

#include "ClipRectangles.h"
#include "ContextImpl.h"
#include "ContextParts.h"
#include "TransformedImagePainter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

// Context: images.
namespace gfx {

using namespace context_parts;

namespace {

// Images of at least this many pixels make their levels in the background when the context
// can be told that they are ready; smaller ones make them at once.
constexpr std::uint64_t kBackgroundLevelPixels = 4'000'000;

} // namespace

namespace context_parts {

AffineTransform orientationTransform(Image::Orientation o, double w, double h) {
    switch (o) {
    case Image::Orientation::Up:
        return {};
    case Image::Orientation::Down:
        return {-1, 0, 0, -1, w, h};
    case Image::Orientation::Left:
        return {0, -1, 1, 0, 0, w};
    case Image::Orientation::Right:
        return {0, 1, -1, 0, h, 0};
    case Image::Orientation::UpMirrored:
        return {-1, 0, 0, 1, w, 0};
    case Image::Orientation::DownMirrored:
        return {1, 0, 0, -1, 0, h};
    case Image::Orientation::LeftMirrored:
        return {0, 1, 1, 0, 0, 0};
    case Image::Orientation::RightMirrored:
        return {0, -1, -1, 0, h, w};
    }
    return {};
}

AffineTransform imageToRect(const Image& image, const Rect& r) {
    const double w = image.pixelWidth();
    const double h = image.pixelHeight();
    const AffineTransform orient = orientationTransform(image.orientation(), w, h);
    const bool swapped = std::abs(orient.b) == 1;
    const double dw = swapped ? h : w;
    const double dh = swapped ? w : h;
    return orient.concatenating(AffineTransform::scale(r.width() / dw, r.height() / dh))
        .concatenating(AffineTransform::translation(r.minX(), r.minY()));
}

Source chooseSource(Context::Impl& impl, const Image& image, const AffineTransform& toUser) {
    Source source;
    source.image = image.drawable();
    switch (impl.state.quality) {
    case InterpolationQuality::None:
        source.filter = CAIRO_FILTER_NEAREST;
        return source;
    case InterpolationQuality::High:
        source.filter = CAIRO_FILTER_BEST;
        return source;
    default:
        break;
    }
    cairo_matrix_t m;
    cairo_get_matrix(impl.cr, &m);
    const AffineTransform device = toUser.concatenating(fromCairo(m));
    // Device pixels per stored pixel along the less shrunk axis.
    const double f = std::max(std::hypot(device.a, device.b), std::hypot(device.c, device.d));
    if (!(f > 0) || f > 0.5 + 1e-9)
        return source;
    const int wanted = std::min(image.maxLevel(), int(std::floor(std::log2(1 / f) + 1e-9)));
    if (wanted <= 0)
        return source;
    std::shared_ptr<const Image> level = image.builtLevel(wanted);
    if (!level) {
        const bool large = std::uint64_t(image.pixelWidth()) * image.pixelHeight() >= kBackgroundLevelPixels;
        if (large && impl.levelReady) {
            // Drawn from what exists when the draw begins, so the result does not depend on how far the
            // worker got; the ready call brings the redraw. A level finished in between is used at once.
            for (int finer = wanted - 1; finer >= 0 && !level; --finer)
                level = image.builtLevel(finer);
            if (!image.prepareLevel(wanted, impl.levelReady))
                level = image.builtLevel(wanted);
        } else {
            level = image.level(wanted);
        }
    }
    if (level) {
        source.sx = double(level->pixelWidth()) / image.pixelWidth();
        source.sy = double(level->pixelHeight()) / image.pixelHeight();
        source.image = std::move(level);
    }
    return source;
}

cairo_pattern_t* imagePattern(const Source& source, const AffineTransform& toUser) {
    cairo_surface_t* s = Context::Impl::surfaceFor(source.image);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    cairo_matrix_t m = toCairo(toUser.inverted().concatenating(AffineTransform::scale(source.sx, source.sy)));
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, source.filter);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    return p;
}

cairo_surface_t* plainImageTarget(cairo_t* cr, double& offsetX, double& offsetY) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (scaleX != 1 || scaleY != 1 || offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY))
        return nullptr;
    return target;
}

std::optional<std::vector<TransformedImagePainter::Box>> clipBoxes(const Context::Impl& impl, cairo_t* cr,
                                                                   const TransformedImagePainter::Box& area,
                                                                   double offsetX, double offsetY, int width,
                                                                   int height) {
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    cairo_set_matrix(cr, &ctm);
    std::vector<TransformedImagePainter::Box> boxes;
    bool drawable = true;
    if (clip->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < clip->num_rectangles && drawable; ++i) {
            const auto& c = clip->rectangles[i];
            const double x0 = c.x + offsetX, y0 = c.y + offsetY;
            const double x1 = x0 + c.width, y1 = y0 + c.height;
            drawable = x0 == std::floor(x0) && y0 == std::floor(y0) && x1 == std::floor(x1) &&
                       y1 == std::floor(y1) && std::abs(x0) < 1e7 && std::abs(y0) < 1e7 &&
                       std::abs(x1) < 1e7 && std::abs(y1) < 1e7;
            boxes.push_back({int(x0), int(y0), int(x1), int(y1)});
        }
    } else if (clip->status == CAIRO_STATUS_CLIP_NOT_REPRESENTABLE && impl.state.clips) {
        // Rectangles between pixels (a clipping layer's edge): an edge inside a row or column of
        // pixels the outline cannot reach changes none of those it can, so the painter draws as it does
        // under the whole pixels such a rectangle covers. A frame drawing part of a window, whose clip
        // is whole pixels inside such an edge, then gives the bytes a full frame does.
        const auto rects = std::all_of(impl.enclosing.begin(), impl.enclosing.end(),
                                       [](const Context::Impl::Enclosing& around) { return around.outer; })
                               ? clipRectangles(impl.state.clips.get())
                               : std::nullopt;
        drawable = rects.has_value();
        const auto clear = [](double edge, int from, int to) {
            const double pixel = std::floor(edge);
            return edge == pixel || pixel < from || pixel >= to;
        };
        for (std::size_t i = 0; drawable && i < rects->size(); ++i) {
            const Rect& c = (*rects)[i];
            const double x0 = c.minX() + offsetX, y0 = c.minY() + offsetY;
            const double x1 = c.maxX() + offsetX, y1 = c.maxY() + offsetY;
            if (x1 <= area.x0 || x0 >= area.x1 || y1 <= area.y0 || y0 >= area.y1)
                continue;
            drawable = clear(x0, area.x0, area.x1) && clear(x1, area.x0, area.x1) &&
                       clear(y0, area.y0, area.y1) && clear(y1, area.y0, area.y1);
            boxes.push_back({pixelCeil(x0), pixelCeil(y0), pixelFloor(x1), pixelFloor(y1)});
        }
    } else {
        // No clip at all (a clip that is not rectangles is drawn by Cairo).
        drawable = clip->status == CAIRO_STATUS_CLIP_NOT_REPRESENTABLE && !impl.state.clips;
        boxes.push_back({0, 0, width, height});
    }
    cairo_rectangle_list_destroy(clip);
    if (!drawable)
        return std::nullopt;
    return boxes;
}

} // namespace context_parts

namespace {

// Draws a turned or sheared picture with TransformedImagePainter instead of Cairo (pixman's general
// path for it is the slowest sampling it does) when the target is a plain image and the clip is
// rectangles whose edges between pixels, if any, stay off the picture's pixels, or none. The pixels are those
// Cairo gives within a level or two (where the sampling positions round differently). False when it draws
// nothing and Cairo must.
bool paintTurnedImage(const Context::Impl& impl, cairo_t* cr, const Source& source,
                      const AffineTransform& toUser, const Rect& rect, double alpha) {
    if (source.filter != CAIRO_FILTER_BILINEAR || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
        cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE)
        return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    const AffineTransform toDevice = fromCairo(ctm);
    const AffineTransform pictureToDevice =
        AffineTransform::scale(1 / source.sx, 1 / source.sy).concatenating(toUser).concatenating(toDevice);
    // Pixman samples straight pictures on fast paths of its own.
    constexpr double straight = 1e-9;
    if ((std::abs(pictureToDevice.b) < straight && std::abs(pictureToDevice.c) < straight) ||
        !(std::abs(pictureToDevice.determinant()) > 1e-12))
        return false;
    double offsetX = 0, offsetY = 0;
    cairo_surface_t* target = plainImageTarget(cr, offsetX, offsetY);
    if (!target)
        return false;
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const AffineTransform toTarget = AffineTransform::translation(offsetX, offsetY);
    const AffineTransform userToTarget = toDevice.concatenating(toTarget);
    const Rect r = rect.standardized();
    // The pixels the outline may cover.
    const Rect outline = userToTarget.apply(r);
    const TransformedImagePainter::Box area{
        std::max(0, pixelFloor(outline.minX())), std::max(0, pixelFloor(outline.minY())),
        std::min(width, pixelCeil(outline.maxX())), std::min(height, pixelCeil(outline.maxY()))};
    if (area.x0 >= area.x1 || area.y0 >= area.y1)
        return true;
    const auto clipped = clipBoxes(impl, cr, area, offsetX, offsetY, width, height);
    if (!clipped)
        return false;
    const std::vector<TransformedImagePainter::Box>& boxes = *clipped;
    // Nothing to do when the clip shows none of the outline's pixels.
    if (std::none_of(boxes.begin(), boxes.end(), [&](const TransformedImagePainter::Box& box) {
            return box.x0 < area.x1 && area.x0 < box.x1 && box.y0 < area.y1 && area.y0 < box.y1;
        }))
        return true;
    // Cairo's own coverage of the outline, rasterized as the fill would be, so the edges come out as
    // Cairo draws them; always the whole outline (inside the target), as Cairo's coverage of a pixel
    // depends on the area it rasterizes.
    const int coverageWidth = area.x1 - area.x0;
    const int coverageHeight = area.y1 - area.y0;
    const int coverageStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, coverageWidth);
    thread_local std::vector<std::uint8_t> coverageBytes;
    coverageBytes.assign(std::size_t(coverageStride) * coverageHeight, 0);
    {
        cairo_surface_t* mask = cairo_image_surface_create_for_data(
            coverageBytes.data(), CAIRO_FORMAT_A8, coverageWidth, coverageHeight, coverageStride);
        cairo_t* m = cairo_create(mask);
        cairo_set_antialias(m, cairo_get_antialias(cr));
        cairo_translate(m, -area.x0, -area.y0);
        const cairo_matrix_t place = toCairo(userToTarget);
        cairo_transform(m, &place);
        cairo_rectangle(m, r.minX(), r.minY(), r.width(), r.height());
        cairo_fill(m);
        const bool ok = cairo_status(m) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(m);
        cairo_surface_flush(mask);
        cairo_surface_destroy(mask);
        if (!ok)
            return false;
    }
    const Image& picture = *source.image;
    const TransformedImagePainter::Picture pixels{picture.pixels().data(), picture.pixelWidth(),
                                                  picture.pixelHeight(), picture.bytesPerRow()};
    TransformedImagePainter painter(pixels, pictureToDevice.concatenating(toTarget).inverted(),
                                    {coverageBytes.data(), area, coverageStride}, alpha);
    if (!painter.usable())
        return false;
    painter.setEmptyPart(TransformedImagePainter::emptyMiddle(pixels));
    cairo_surface_flush(target);
    const TransformedImagePainter::Target into{cairo_image_surface_get_data(target), width, height,
                                               cairo_image_surface_get_stride(target)};
    for (const auto& box : boxes)
        painter.paint(into, box);
    cairo_surface_mark_dirty(target);
    return true;
}

// Paints `image` with `toUser` mapping its stored pixels into user space, covering `rect`.
void paintImage(Context::Impl& impl, const Image& image, const AffineTransform& toUser, const Rect& rect) {
    if (rect.isEmpty() || image.pixelWidth() <= 0)
        return;
    const Source source = chooseSource(impl, image, toUser);
    impl.lastSampledSize = {double(source.image->pixelWidth()), double(source.image->pixelHeight())};
    impl.render([&](cairo_t* cr, double alpha) {
        if (paintTurnedImage(impl, cr, source, toUser, rect, alpha))
            return;
        cairo_pattern_t* p = imagePattern(source, toUser);
        cairo_new_path(cr);
        cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
        cairo_set_source(cr, p);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_pattern_destroy(p);
    });
}

} // namespace

void Context::drawImage(const Image& image, const Rect& rect) {
    const Rect r = rect.standardized();
    paintImage(*m_impl, image, imageToRect(image, r), r);
}

void Context::drawImage(const Image& image, Point point) {
    drawImage(image, Rect{point, image.size()});
}

void Context::drawImageBottomUp(const Image& image, const Rect& rect) {
    const Rect r = rect.standardized();
    const AffineTransform toUser{r.width() / image.pixelWidth(),    0,        0,
                                 -r.height() / image.pixelHeight(), r.minX(), r.maxY()};
    paintImage(*m_impl, image, toUser, r);
}

void Context::drawImagePixels(const Image& image, int x, int y) {
    const int w = image.pixelWidth();
    const int h = image.pixelHeight();
    if (w <= 0 || h <= 0)
        return;
    const auto drawable = image.drawable();
    m_impl->render([&](cairo_t* cr, double alpha) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_surface_t* s = Impl::surfaceFor(drawable);
        cairo_set_source_surface(cr, s, x, y);
        cairo_surface_destroy(s);
        cairo_new_path(cr);
        cairo_rectangle(cr, x, y, w, h);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_restore(cr);
    });
}

} // namespace gfx
