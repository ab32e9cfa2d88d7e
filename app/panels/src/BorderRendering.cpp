/*
 * Draws border outlines onto bitmaps. renderBorderImage creates a bitmap the size of the given
 * image, lets a callback draw on it and returns the result; the single, dash, dual and polygons
 * renderers supply that callback. renderNeonBorder instead draws into a bitmap the caller
 * provides. Contour sizes are judged relative to the bitmap: single and dual also fill small
 * contours as islands, while dash drops the smallest ones.
 */
#include <panels/BorderRendering.h>

#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Gradient.h>
#include <gfx/Image.h>
#include <gfx/Path.h>

#include <array>
#include <cmath>

namespace panels {

namespace {

constexpr double kIslandBelow = 0.2;
constexpr double kDashAbove = 0.1;
constexpr double kIslandRim = 2;

struct Contours {
    gfx::Path all;
    gfx::Path islands;
};

// Each contour goes into all, and those below 0.2 go into islands as well, so an island is stroked
// with the rest first and then painted over by fillAndStrokeIslands.
Contours splitIslands(const BorderPaths& paths, gfx::Size bitmap) {
    Contours contours;
    for (const auto& path : paths) {
        contours.all.addPath(path);
        if (relativeSize(path, bitmap.width, bitmap.height) < kIslandBelow)
            contours.islands.addPath(path);
    }
    return contours;
}

// The rim is 2 wide whatever the border width. Nothing is saved here, so the line width and
// colours stay set on the context.
void fillAndStrokeIslands(gfx::Context& context, const gfx::Path& islands, const gfx::Color& color) {
    context.setLineWidth(kIslandRim);
    context.setFillColor(color);
    context.setStrokeColor(color);
    context.fillPath(islands, gfx::FillRule::NonZero);
    context.strokePath(islands);
}

} // namespace

// Takes the larger of the two shares, so a long thin contour counts as large. In a 1000 by 400
// bitmap, a 100 by 50 path gives max(0.1, 0.125) = 0.125: an island for splitIslands, yet big
// enough to be dashed. Both bitmap sides must be non-zero.
double relativeSize(const gfx::Path& path, double bitmapWidth, double bitmapHeight) {
    const auto bounds = path.bounds();
    return std::max(bounds.width() / bitmapWidth, bounds.height() / bitmapHeight);
}

std::unique_ptr<gfx::BitmapContext> makeBorderBitmapContext(const gfx::Image* image) {
    if (!image)
        return nullptr;
    const auto size = image->size();
    // Fractions are cut off: 100.7 becomes 100, and a side below 1 becomes 0 and is rejected.
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (width <= 0 || height <= 0)
        return nullptr;
    auto bitmap = std::make_unique<gfx::BitmapContext>(width, height,
                                                       gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    if (!bitmap->isValid())
        return nullptr;
    auto& context = bitmap->context();
    // These settings hold for the callbacks run through renderBorderImage, none of which changes
    // them.
    context.setShouldAntialias(true);
    context.setLineCap(gfx::LineCap::Round);
    context.setLineJoin(gfx::LineJoin::Round);
    return bitmap;
}

std::shared_ptr<gfx::Image> renderBorderImage(const gfx::Image* image,
                                              const std::function<void(gfx::Context&)>& draw) {
    auto bitmap = makeBorderBitmapContext(image);
    if (!bitmap)
        return nullptr;
    draw(bitmap->context());
    return bitmap->makeImage();
}

std::shared_ptr<gfx::Image> renderSingleBorder(std::optional<gfx::Color> color, std::optional<double> width,
                                               const std::optional<BorderPaths>& paths,
                                               const gfx::Image* image) {
    return renderBorderImage(image, [&](gfx::Context& context) {
        // Returning early does not fail the call: renderBorderImage still makes an image from the
        // bitmap, with no border on it.
        if (!color || !width || !paths)
            return;
        const auto contours = splitIslands(*paths, context.size());
        context.save();
        context.setLineWidth(*width);
        context.setStrokeColor(*color);
        context.strokePath(contours.all);
        context.restore();
        fillAndStrokeIslands(context, contours.islands, *color);
    });
}

std::shared_ptr<gfx::Image> renderDashBorder(std::optional<gfx::Color> color, std::optional<double> width,
                                             const std::optional<BorderPaths>& paths,
                                             const gfx::Image* image) {
    return renderBorderImage(image, [&](gfx::Context& context) {
        if (!color || !width || !paths)
            return;
        const auto bitmap = context.size();
        gfx::Path large;
        for (const auto& path : *paths)
            if (relativeSize(path, bitmap.width, bitmap.height) > kDashAbove)
                large.addPath(path);
        // Dashes and gaps scale with the width: 8 and 12 at width 4. The round caps add half a
        // width at both ends of a dash, so about 12 is painted and 8 stays open.
        const std::array<double, 2> dashes{2 * *width, 3 * *width};
        context.setStrokeColor(*color);
        context.setLineWidth(*width);
        context.setLineDash(0, dashes);
        context.strokePath(large);
    });
}

std::shared_ptr<gfx::Image> renderDualBorder(const std::optional<std::vector<gfx::Color>>& colors,
                                             std::optional<double> width,
                                             const std::optional<BorderPaths>& paths,
                                             const gfx::Image* image) {
    return renderBorderImage(image, [&](gfx::Context& context) {
        if (!colors || !width || !paths)
            return;
        const auto contours = splitIslands(*paths, context.size());
        // A single colour serves as both outer and inner; an empty list falls back to clear.
        const auto outer = colors->empty() ? gfx::Color::clear() : colors->front();
        const auto inner = colors->empty() ? gfx::Color::clear() : colors->back();
        context.save();
        context.setLineWidth(*width);
        context.setStrokeColor(outer);
        context.strokePath(contours.all);
        context.restore();
        // Must follow the outer stroke, which would otherwise cover it. At width 8 the inner line
        // takes the middle 4, leaving 2 of the outer colour on either side.
        context.save();
        context.setLineWidth(*width * 0.5);
        context.setStrokeColor(inner);
        context.strokePath(contours.all);
        context.restore();
        fillAndStrokeIslands(context, contours.islands, inner);
    });
}

std::shared_ptr<gfx::Image> renderPolygonsBorder(std::optional<gfx::Color> color, std::optional<double> width,
                                                 const std::optional<BorderPaths>& paths,
                                                 const gfx::Image* image) {
    return renderBorderImage(image, [&](gfx::Context& context) {
        if (!color || !width || !paths)
            return;
        // Contours of every size are filled here, not just islands.
        gfx::Path all;
        for (const auto& path : *paths)
            all.addPath(path);
        context.setLineWidth(*width);
        context.setFillColor(*color);
        context.setStrokeColor(*color);
        context.fillPath(all, gfx::FillRule::NonZero);
        context.strokePath(all);
    });
}

void renderNeonBorder(gfx::BitmapContext& bitmap, const std::optional<std::vector<gfx::Color>>& colors,
                      std::optional<double> width, const std::optional<BorderPaths>& paths) {
    if (!colors || colors->empty() || !width || !paths || !bitmap.isValid())
        return;
    auto& context = bitmap.context();
    gfx::Path all;
    for (const auto& path : *paths)
        all.addPath(path);
    // Doubling a single stop keeps the divisor below from being zero. Three stops get the
    // locations 0, 0.5 and 1.
    auto stops = *colors;
    if (stops.size() == 1)
        stops.push_back(stops.front());
    std::vector<double> locations;
    for (std::size_t i = 0; i < stops.size(); ++i)
        locations.push_back(static_cast<double>(i) * (1.0 / static_cast<double>(stops.size() - 1)));
    const gfx::Gradient gradient(std::move(stops), std::move(locations));

    // The gradient spans the whole bitmap and is kept only under the stroked band, so every band pixel
    // takes the gradient's value of its row whatever the shape.
    const double middle = std::floor(bitmap.width() / 2.0);
    context.save();
    // The layer confines DestinationIn to the gradient; applied straight to the bitmap, it would
    // also erase earlier content outside the band.
    context.beginTransparencyLayer();
    context.drawLinearGradient(gradient, {middle, 0}, {middle, static_cast<double>(bitmap.height())});
    context.setBlendMode(gfx::BlendMode::DestinationIn);
    context.setLineWidth(*width);
    context.setStrokeColor(gfx::Color::white());
    context.strokePath(all);
    context.endTransparencyLayer();
    context.restore();

    // The white core goes over the coloured band at a third of its width, 3 for a width of 9. It
    // is drawn after the restore, so DestinationIn no longer applies.
    context.setLineWidth(*width / 3);
    context.setStrokeColor(gfx::Color::white());
    context.strokePath(all);
}

} // namespace panels
