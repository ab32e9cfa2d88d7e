/*
 * Makes and keeps the pictures of a layer: full size, reduced, outline and shadow. setImage() lays
 * the base, makeBorderBuilder() prepares contour tracing on the padded thumbnail, updateBorder()
 * draws the outline from cached paths, and updateShadow() blurs a silhouette of outline and
 * picture. Each step feeds the next, so after a new picture resetBorder() must run before the
 * outline is drawn, and a changed outline reaches the shadow only through a forced updateShadow().
 * makeHDBorderImage() and makeShadowImage() draw the same effects for other sizes and leave the
 * caches as they are.
 */
#include <editor/LayerPictures.h>

#include <editor/EditorScale.h>

#include <cutout/MetalHandler.h>
#include <foundation/ImageUtilities.h>
#include <panels/BorderRendering.h>
#include <panels/ImageFilter.h>

#include <core/Logger.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

constexpr double kThumbnailPoints = 240;
constexpr double kStrokeUnitShare = 0.12;
// Pictures whose shorter side has at most this many pixels are not reduced.
constexpr int kUnreducedSide = 20;
// An original with a side shorter than this is traced without blurring it first.
constexpr double kUnblurredBelowPoints = 10;
// Share of the stroke unit by which the dashed outline's paths are expanded.
constexpr double kDashGrowth = 0.25;
constexpr double kDashWidthDivisor = 2.5;
constexpr double kNeonBlurDivisor = 6;

const std::optional<gfx::Color> firstColor(const std::vector<gfx::Color>& colors) {
    if (colors.empty())
        return std::nullopt;
    return colors.front();
}

} // namespace

// Line widths are given as multiples of this unit. At an editor scale of 2 it is 2 * 240 * 0.12 =
// 57.6 pixels, so a width of 0.1 draws a line of 5.76.
double LayerPictures::strokeUnit() {
    return editorScale() * kThumbnailPoints * kStrokeUnitShare;
}

// Works on the raw pixels, upright and at scale 1, so that the drawing fills the target exactly;
// the image's own scale and orientation are put back on the result.
LayerPictures::ImagePtr LayerPictures::tinted(const gfx::Image& image, const gfx::Color& color) {
    const gfx::Size pixels{static_cast<double>(image.pixelWidth()), static_cast<double>(image.pixelHeight())};
    const gfx::Rect whole{{0, 0}, pixels};
    auto result = gfx::ImageRenderer(pixels, 1).image([&](gfx::Context& context) {
        context.drawImage(*image.withScale(1, gfx::Image::Orientation::Up), whole);
        // SourceIn weighs the fill by the alpha already drawn: the shape and its soft edges stay,
        // and only the colours are replaced.
        context.setBlendMode(gfx::BlendMode::SourceIn);
        context.setFillColor(color);
        context.fillRect(whole);
    });
    return result ? result->withScale(image.scale(), image.orientation()) : nullptr;
}

bool LayerPictures::isNoShadow(const std::optional<gfx::Color>& color) {
    return !color || *color == gfx::Color::clear();
}

// The pictures and the border builder are shared by pointer, without copying pixels, while the
// paths are copied by value.
void LayerPictures::takeAppearance(const LayerPictures& other) {
    m_originalImage = other.m_originalImage;
    m_thumbnailImage = other.m_thumbnailImage;
    m_thumbnailImageWithExtension = other.m_thumbnailImageWithExtension;
    m_hdImage = other.m_hdImage;
    m_gpuImage = other.m_gpuImage;
    m_imageScale = other.m_imageScale;
    m_borderImage = other.m_borderImage;
    m_shadowImage = other.m_shadowImage;
    m_borderBuilder = other.m_borderBuilder;
    m_basePaths = other.m_basePaths;
    m_polygonsPaths = other.m_polygonsPaths;
}

// A null image clears the base pictures and the builder; the outline and shadow pictures stay
// until resetBorder() or their own updates replace them.
void LayerPictures::setImage(const ImagePtr& image, double margin) {
    if (!image) {
        m_hdImage = nullptr;
        m_gpuImage = nullptr;
        m_thumbnailImage = nullptr;
        m_thumbnailImageWithExtension = nullptr;
        m_borderBuilder = nullptr;
        return;
    }
    auto fresh = image->withScale(1, gfx::Image::Orientation::Up);
    const double width = fresh->pixelWidth();
    const double height = fresh->pixelHeight();
    // Brings the longer side down to the thumbnail size and never enlarges. At an editor scale of
    // 2 the target is 480: 1920 x 1080 gets scale 4 and a 480 x 270 thumbnail, while 300 x 200 is
    // held at 1. A 4000 x 20 strip also keeps 1, as it would otherwise shrink to about 2 pixels in
    // height.
    if (std::min(width, height) > kUnreducedSide)
        m_imageScale = std::max(std::max(width, height) / (editorScale() * kThumbnailPoints), 1.0);
    else
        m_imageScale = 1;
    m_hdImage = fresh;
    m_thumbnailImage = foundation::ImageUtilities::resized(
        *fresh, {std::round(width / m_imageScale), std::round(height / m_imageScale)}, 1);
    m_gpuImage =
        fresh->format() == gfx::Image::Format::RGBA8 ? fresh : fresh->converted(gfx::Image::Format::RGBA8);
    // If the conversion gives nothing, the upright picture set above remains the full-size one.
    if (auto rendered = panels::ImageFilter::convert(m_gpuImage))
        m_hdImage = rendered;
    // Outline and shadow are both made from this padded picture, so they have the margin to spread
    // into.
    m_thumbnailImageWithExtension =
        m_thumbnailImage ? foundation::ImageUtilities::padded(m_thumbnailImage, margin) : nullptr;
}

void LayerPictures::makeBorderBuilder(double blurredRadius) {
    auto source = m_thumbnailImageWithExtension;
    if (!source)
        return;
    // Measured on the original's size in points, not on the thumbnail's pixels.
    const bool smallSource =
        m_originalImage &&
        std::min(m_originalImage->size().width, m_originalImage->size().height) < kUnblurredBelowPoints;
    if (!smallSource && blurredRadius != 0) {
        // σ of half the radius: the kernel then reaches about the radius.
        ++m_imageBlurs;
        if (auto blurred = gfx::GaussianBlur::apply(*source, blurredRadius / 2))
            source = blurred;
        else
            core::Logger::error("the outline's image blur failed; tracing the unblurred image");
    }
    // The builder keeps the very image that is traced, so the paths and the base picture they are
    // drawn over share one size.
    m_borderBuilder = std::make_shared<BorderBuilder>(
        BorderBuilder{std::make_shared<cutout::ContoursHandler>(source), source});
}

// All path caches go together with the builder. A path left behind would be reused by
// updateBorder() and draw the old picture's contour.
void LayerPictures::resetBorder(double blurredRadius) {
    m_basePaths.reset();
    m_polygonsPaths.reset();
    m_dashPaths.reset();
    m_borderImage = nullptr;
    m_shadowImage = nullptr;
    makeBorderBuilder(blurredRadius);
}

void LayerPictures::updateBorder(panels::BorderStyle style, const std::vector<gfx::Color>& colors,
                                 double width, double blurredRadius) {
    const double unit = strokeUnit();
    const double lineWidth = unit * width;
    if (!m_borderBuilder)
        makeBorderBuilder(blurredRadius);
    // Fills a cache on first use and returns it afterwards without looking at the arguments, so
    // one cache must always be asked for with the same expansion and polygon flag. Single, dual
    // and neon can share m_basePaths because all three ask for 0 and false.
    auto paths = [&](std::optional<Paths>& cache, double expand, bool isPoly) -> const std::optional<Paths>& {
        if (!cache && m_borderBuilder && m_borderBuilder->builder)
            cache = m_borderBuilder->builder->generateBorderWithExpandWidth(expand, isPoly);
        return cache;
    };
    const gfx::Image* base = m_borderBuilder ? m_borderBuilder->image.get() : nullptr;
    switch (style) {
    case panels::BorderStyle::clear:
        m_borderImage = nullptr;
        break;
    case panels::BorderStyle::single:
        m_borderImage =
            panels::renderSingleBorder(firstColor(colors), lineWidth, paths(m_basePaths, 0, false), base);
        break;
    case panels::BorderStyle::dash:
        // The dashes run outside the contour: with a unit of 57.6 the paths are expanded by 14.4,
        // and a line of 5.76 is drawn at 2.304.
        m_borderImage = panels::renderDashBorder(firstColor(colors), lineWidth / kDashWidthDivisor,
                                                 paths(m_dashPaths, unit * kDashGrowth, false), base);
        break;
    case panels::BorderStyle::dual:
        m_borderImage = panels::renderDualBorder(colors, lineWidth, paths(m_basePaths, 0, false), base);
        break;
    case panels::BorderStyle::neon: {
        // Cleared first, so that a failed bitmap leaves no outline instead of the previous
        // style's.
        m_borderImage = nullptr;
        auto bitmap = panels::makeBorderBitmapContext(base);
        if (!bitmap)
            break;
        panels::renderNeonBorder(*bitmap, colors, lineWidth, paths(m_basePaths, 0, false));
        auto drawn = bitmap->makeImage();
        m_borderImage = cutout::MetalHandler::shared().blurImage(drawn, lineWidth / kNeonBlurDivisor);
        break;
    }
    case panels::BorderStyle::polygons:
        m_borderImage = panels::renderPolygonsBorder(firstColor(colors), lineWidth,
                                                     paths(m_polygonsPaths, 0, true), base);
        break;
    }
}

// Keeps the silhouette between calls, so a change of radius costs only a new blur. The caller must
// pass force when the picture or outline has changed, or the shadow keeps the old shape.
void LayerPictures::updateShadow(const std::optional<gfx::Color>& color, double blurRadius, bool force) {
    if (isNoShadow(color)) {
        m_texture = nullptr;
        m_shadowImage = nullptr;
        return;
    }
    const auto source = m_thumbnailImageWithExtension;
    if (!source)
        return;
    if (!m_texture || force) {
        gfx::BitmapContext bitmap(source->pixelWidth(), source->pixelHeight(),
                                  gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
        if (bitmap.isValid()) {
            const gfx::Rect whole{0, 0, static_cast<double>(bitmap.width()),
                                  static_cast<double>(bitmap.height())};
            // The outline goes under the picture, so the silhouette covers both.
            if (m_borderImage)
                bitmap.context().drawImage(*m_borderImage, whole);
            bitmap.context().drawImage(*source, whole);
            m_texture = bitmap.makeImage();
            ++m_silhouettes;
        }
    }
    ++m_shadowBlurs;
    // The colour has only decided whether there is a shadow at all; this result is not tinted,
    // unlike that of makeShadowImage().
    m_shadowImage = cutout::MetalHandler::shared().blurImage(m_texture, blurRadius);
}

// Mirrors updateBorder() style by style for the builder passed in, with line widths multiplied by
// pixelScale. Paths are traced afresh and not stored; only the dash style looks at a cache.
LayerPictures::ImagePtr LayerPictures::makeHDBorderImage(const BorderBuilder& builder,
                                                         panels::BorderStyle style,
                                                         const std::vector<gfx::Color>& colors, double width,
                                                         double pixelScale) const {
    const double unit = strokeUnit();
    const double lineWidth = pixelScale * unit * width;
    auto paths = [&](double expand, bool isPoly) -> std::optional<Paths> {
        if (!builder.builder)
            return std::nullopt;
        return builder.builder->generateBorderWithExpandWidth(expand, isPoly);
    };
    const gfx::Image* base = builder.image.get();
    switch (style) {
    case panels::BorderStyle::clear:
        return nullptr;
    case panels::BorderStyle::single:
        return panels::renderSingleBorder(firstColor(colors), lineWidth, paths(0, false), base);
    case panels::BorderStyle::dash: {
        // Enlarging the cached paths keeps the dashed outline the same shape as the one in the
        // small picture. Only without them is a new outline traced, with its expansion scaled to
        // match.
        const auto dash = m_dashPaths ? std::optional<Paths>(scaledDashPaths(pixelScale))
                                      : paths(unit * pixelScale * kDashGrowth, false);
        return panels::renderDashBorder(firstColor(colors), lineWidth / kDashWidthDivisor, dash, base);
    }
    case panels::BorderStyle::dual:
        return panels::renderDualBorder(colors, lineWidth, paths(0, false), base);
    case panels::BorderStyle::neon: {
        auto bitmap = panels::makeBorderBitmapContext(base);
        if (!bitmap)
            return nullptr;
        panels::renderNeonBorder(*bitmap, colors, lineWidth, paths(0, false));
        return cutout::MetalHandler::shared().blurImage(bitmap->makeImage(), lineWidth / kNeonBlurDivisor);
    }
    case panels::BorderStyle::polygons:
        return panels::renderPolygonsBorder(firstColor(colors), lineWidth, paths(0, true), base);
    }
    return nullptr;
}

// Scales about the origin: at a pixelScale of 4 the point (10, 5) moves to (40, 20). Without
// cached paths the result is empty.
LayerPictures::Paths LayerPictures::scaledDashPaths(double pixelScale) const {
    Paths scaled;
    if (!m_dashPaths)
        return scaled;
    for (const auto& path : *m_dashPaths)
        scaled.push_back(path.transformed(gfx::AffineTransform::scale(pixelScale, pixelScale)));
    return scaled;
}

LayerPictures::ImagePtr LayerPictures::makeShadowImage(const ImagePtr& image, const ImagePtr& border,
                                                       const std::optional<gfx::Color>& color,
                                                       double radius) {
    if (isNoShadow(color))
        return nullptr;
    if (!image)
        return image;
    gfx::BitmapContext bitmap(image->pixelWidth(), image->pixelHeight(),
                              gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    if (!bitmap.isValid())
        return image;
    const gfx::Rect whole{0, 0, static_cast<double>(bitmap.width()), static_cast<double>(bitmap.height())};
    if (border)
        bitmap.context().drawImage(*border, whole);
    bitmap.context().drawImage(*image, whole);
    ImagePtr blurred = cutout::MetalHandler::shared().blurImage(bitmap.makeImage(), radius);
    // If the blur fails, the picture itself is tinted, which gives a hard-edged shadow.
    if (!blurred)
        blurred = image;
    // The colour can be dereferenced here because isNoShadow() has already turned away an empty
    // one.
    return tinted(*blurred, *color);
}

} // namespace editor
