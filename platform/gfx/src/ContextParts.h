#pragma once

#include <gfx/AffineTransform.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include "ContextImpl.h"
#include "TransformedImagePainter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

// What the parts of Context's implementation (Context.cpp and the Context*.cpp of each kind of drawing)
// share.
namespace gfx::context_parts {

inline cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

inline AffineTransform fromCairo(const cairo_matrix_t& m) {
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

inline double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Whole device pixels, kept far from the limits of int whatever the transform.
inline int pixelFloor(double v) {
    return int(std::clamp(std::floor(v), -1e9, 1e9));
}
inline int pixelCeil(double v) {
    return int(std::clamp(std::ceil(v), -1e9, 1e9));
}

// Maps stored pixel coordinates to displayed ones for an orientation (display size swapped for the
// quarter turns).
AffineTransform orientationTransform(Image::Orientation o, double w, double h);

// Maps the stored pixels of `image`, turned by its orientation, onto `r`.
AffineTransform imageToRect(const Image& image, const Rect& r);

// The pixels to sample for drawing `image` with `toUser` (stored pixels → user space) at the
// current CTM: the level whose resolution is closest above the device's, sampled bilinearly;
// nearest sampling and the best filter read the full pixels. Returns the source and the scale
// from full-pixel coordinates to its own.
struct Source {
    std::shared_ptr<const Image> image;
    double sx{1}, sy{1};
    cairo_filter_t filter{CAIRO_FILTER_BILINEAR};
};

Source chooseSource(Context::Impl& impl, const Image& image, const AffineTransform& toUser);

// A pattern of the chosen source whose stored pixels land where `toUser` maps the full image; the caller
// destroys it.
cairo_pattern_t* imagePattern(const Source& source, const AffineTransform& toUser);

// Where `cr` draws now (its group's surface inside a group), when it is a plain image whose pixels a painter
// may write itself: premultiplied ARGB, no device scale, a device offset of whole pixels (set in `offsetX`,
// `offsetY`). Null otherwise.
cairo_surface_t* plainImageTarget(cairo_t* cr, double& offsetX, double& offsetY);

// The clip of `cr` in whole pixels of its target (`width` × `height`, device offset `offsetX`, `offsetY`)
// for drawing that stays inside `area`: rectangles whose edges between pixels, if any, stay off the area,
// or none. Nullopt for any other clip (Cairo must draw).
std::optional<std::vector<TransformedImagePainter::Box>> clipBoxes(const Context::Impl& impl, cairo_t* cr,
                                                                   const TransformedImagePainter::Box& area,
                                                                   double offsetX, double offsetY, int width,
                                                                   int height);

} // namespace gfx::context_parts
