#include <editor/EditRenderModel.h>

#include <editor/EditorScale.h>

#include <cutout/MetalHandler.h>
#include <foundation/ImageUtilities.h>
#include <panels/BorderRendering.h>
#include <panels/ImageFilter.h>

#include <core/Logger.h>
#include <core/UUID.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace editor {

namespace {

constexpr double kThumbnailPoints = 240;
constexpr double kStrokeUnitShare = 0.12;
constexpr int kUnreducedSide = 20;
constexpr double kUnblurredBelowPoints = 10;
constexpr double kDashGrowth = 0.25;
constexpr double kDashWidthDivisor = 2.5;
constexpr double kNeonBlurDivisor = 6;
constexpr double kMaskAlpha = 0.5;
// The export makes outline and shadow from a reduced copy only when that saves more than a few pixels.
constexpr double kLargestReduction = 0.9;

// Only the image's alpha, filled with `color`.
EditRenderModel::ImagePtr tinted(const gfx::Image& image, const gfx::Color& color) {
    const gfx::Size pixels{static_cast<double>(image.pixelWidth()), static_cast<double>(image.pixelHeight())};
    const gfx::Rect whole{{0, 0}, pixels};
    auto result = gfx::ImageRenderer(pixels, 1).image([&](gfx::Context& context) {
        context.drawImage(*image.withScale(1, gfx::Image::Orientation::Up), whole);
        context.setBlendMode(gfx::BlendMode::SourceIn);
        context.setFillColor(color);
        context.fillRect(whole);
    });
    return result ? result->withScale(image.scale(), image.orientation()) : nullptr;
}

const std::optional<gfx::Color> firstColor(const std::vector<gfx::Color>& colors) {
    if (colors.empty())
        return std::nullopt;
    return colors.front();
}

bool hasNoShadow(const std::optional<gfx::Color>& color) {
    return !color || *color == gfx::Color::clear();
}

// Clips to whole device pixels around what a layer draws, so its transparency group covers that area
// instead of the whole bitmap.
void clipToDrawnArea(gfx::Context& context, const std::optional<gfx::Rect>& shadowArea,
                     const gfx::Rect& area) {
    const gfx::Rect drawn = shadowArea ? area.unionWith(*shadowArea) : area;
    const auto ctm = context.ctm();
    // One pixel of slack for the edge pixels that smoothing touches.
    const gfx::Rect device = ctm.apply(drawn).integral().insetBy(-1, -1);
    context.clip(ctm.inverted().apply(device));
}

} // namespace

EditRenderModel::EditRenderModel() : id(core::UUID().uuidString()) {}

EditRenderModel::~EditRenderModel() = default;

double EditRenderModel::strokeUnit() {
    return editorScale() * kThumbnailPoints * kStrokeUnitShare;
}

void EditRenderModel::setOriginalImage(ImagePtr image) {
    m_originalImage = std::move(image);
    setImage(m_originalImage);
}

EditRenderModel::ImagePtr EditRenderModel::mirroredIfFlipped(const ImagePtr& image) const {
    if (!image || !isFlip)
        return image;
    return image->withScale(image->scale(), gfx::Image::Orientation::UpMirrored);
}

EditRenderModel::ImagePtr EditRenderModel::imageMaskImage() const {
    if (!isReplaceable() || !m_hdImage)
        return nullptr;
    return mirroredIfFlipped(tinted(*m_hdImage, gfx::Color::black().withAlphaComponent(kMaskAlpha)));
}

EditRenderModel::ImagePtr EditRenderModel::borderMaskImage() const {
    if (!isReplaceable() || !m_borderImage)
        return nullptr;
    return mirroredIfFlipped(tinted(*m_borderImage, gfx::Color::black().withAlphaComponent(kMaskAlpha)));
}

EditRenderModel::ImagePtr EditRenderModel::shadowDisplayImage() const {
    if (!m_shadowImage)
        return nullptr;
    const auto color = shadowColor.value_or(gfx::Color::clear()).withAlphaComponent(shadowDegree);
    return mirroredIfFlipped(tinted(*m_shadowImage, color));
}

void EditRenderModel::resetShadowIfNeeded() {
    if (!hasNoShadow(shadowColor))
        return;
    shadowBlur = 0.5;
    shadowDegree = 0.3;
    translationTransform = gfx::AffineTransform::translation(14, 14);
    bevelTransform = gfx::AffineTransform::identity();
}

void EditRenderModel::setImage(const ImagePtr& image) {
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
    if (std::min(width, height) > kUnreducedSide)
        m_imageScale = std::max(std::max(width, height) / (editorScale() * kThumbnailPoints), 1.0);
    else
        m_imageScale = 1;
    m_hdImage = fresh;
    m_thumbnailImage = foundation::ImageUtilities::resized(
        *fresh, {std::round(width / m_imageScale), std::round(height / m_imageScale)}, 1);
    m_gpuImage =
        fresh->format() == gfx::Image::Format::RGBA8 ? fresh : fresh->converted(gfx::Image::Format::RGBA8);
    if (auto rendered = panels::ImageFilter::convert(m_gpuImage))
        m_hdImage = rendered;
    m_hdFilter.reset();
    m_hdAdjust.reset();
    m_thumbnailImageWithExtension =
        m_thumbnailImage ? foundation::ImageUtilities::padded(m_thumbnailImage,
                                                              std::ceil(strokeUnit() + maxShadowBlurPixel))
                         : nullptr;
}

void EditRenderModel::resetBorder() {
    m_basePaths.reset();
    m_polygonsPaths.reset();
    m_dashPaths.reset();
    m_borderImage = nullptr;
    m_shadowImage = nullptr;
    makeBorderBuilder();
}

std::shared_ptr<EditRenderModel> EditRenderModel::saveImageToLocal() const {
    auto snapshot = snapshotCopy();
    snapshot->writeSnapshotImages();
    return snapshot;
}

std::shared_ptr<EditRenderModel> EditRenderModel::snapshotCopy() const {
    return copy();
}

std::vector<std::filesystem::path> EditRenderModel::writeSnapshotImages() {
    return {};
}

std::shared_ptr<EditRenderModel> EditRenderModel::copy() const {
    auto model = std::make_shared<EditRenderModel>();
    model->copyProperties(*this);
    return model;
}

void EditRenderModel::copyAppearance(const EditRenderModel& other) {
    transform = other.transform;
    isFlip = other.isFlip;
    opacity = other.opacity;
    m_originalImage = other.m_originalImage;
    m_thumbnailImage = other.m_thumbnailImage;
    m_thumbnailImageWithExtension = other.m_thumbnailImageWithExtension;
    m_hdImage = other.m_hdImage;
    m_hdFilter = other.m_hdFilter;
    m_hdAdjust = other.m_hdAdjust;
    m_gpuImage = other.m_gpuImage;
    m_imageScale = other.m_imageScale;
    m_borderImage = other.m_borderImage;
    m_shadowImage = other.m_shadowImage;
    m_borderBuilder = other.m_borderBuilder;
    m_basePaths = other.m_basePaths;
    m_polygonsPaths = other.m_polygonsPaths;
    borderStyle = other.borderStyle;
    borderColors = other.borderColors;
    borderWidth = other.borderWidth;
    shadowBlur = other.shadowBlur;
    shadowColor = other.shadowColor;
    resetShadowIfNeeded();
    shadowDegree = other.shadowDegree;
    translationTransform = other.translationTransform;
    bevelTransform = other.bevelTransform;
    filter = other.filter;
    adjust = other.adjust;
}

void EditRenderModel::copyProperties(const EditRenderModel& other) {
    id = other.id;
    transform = other.transform;
    opacity = other.opacity;
    m_imageScale = other.m_imageScale;
    borderStyle = other.borderStyle;
    borderColors = other.borderColors;
    borderWidth = other.borderWidth;
    shadowColor = other.shadowColor;
    resetShadowIfNeeded();
    shadowBlur = other.shadowBlur;
    shadowDegree = other.shadowDegree;
    translationTransform = other.translationTransform;
    bevelTransform = other.bevelTransform;
    isFlip = other.isFlip;
    filter = other.filter;
    adjust = other.adjust;
}

bool EditRenderModel::isEqual(const EditRenderModel& other) const {
    if (id != other.id)
        return false;
    if (transform != other.transform || opacity != other.opacity)
        return false;
    if (m_imageScale != other.m_imageScale || borderStyle != other.borderStyle)
        return false;
    if (borderColors != other.borderColors || borderWidth != other.borderWidth)
        return false;
    if (shadowColor != other.shadowColor)
        return false;
    if (shadowBlur != other.shadowBlur || shadowDegree != other.shadowDegree)
        return false;
    // Where the shadow lands, as the export draws it: lean first, then offset, then placement.
    auto placement = [](const EditRenderModel& model) {
        return model.bevelTransform.concatenating(model.translationTransform).concatenating(model.transform);
    };
    if (placement(*this) != placement(other))
        return false;
    if (isFlip != other.isFlip)
        return false;
    return filter == other.filter && adjust == other.adjust;
}

double EditRenderModel::fitScale(double width, double height) const {
    if (!m_thumbnailImage)
        return 1;
    const double scale = editorScale();
    const double thumbnailWidth = m_thumbnailImage->pixelWidth() / scale;
    const double thumbnailHeight = m_thumbnailImage->pixelHeight() / scale;
    return std::min(width / thumbnailWidth, height / thumbnailHeight);
}

std::shared_ptr<EditRenderModel> EditRenderModel::makeEmptyModel() const {
    return std::make_shared<EditRenderModel>();
}

void EditRenderModel::makeBorderBuilder() {
    auto source = m_thumbnailImageWithExtension;
    if (!source)
        return;
    const bool smallSource =
        m_originalImage &&
        std::min(m_originalImage->size().width, m_originalImage->size().height) < kUnblurredBelowPoints;
    if (!smallSource && blurredRadius != 0) {
        // σ of half the radius: the kernel then reaches about the radius.
        ++m_rebuildCounts.imageBlurs;
        if (auto blurred = gfx::GaussianBlur::apply(*source, blurredRadius / 2))
            source = blurred;
        else
            core::Logger::error("the outline's image blur failed; tracing the unblurred image");
    }
    m_borderBuilder = std::make_shared<BorderBuilder>(
        BorderBuilder{std::make_shared<cutout::ContoursHandler>(source), source});
}

void EditRenderModel::updateBorder(panels::BorderStyle style, const std::vector<gfx::Color>& colors,
                                   double width) {
    const double unit = strokeUnit();
    const double lineWidth = unit * width;
    if (!m_borderBuilder)
        makeBorderBuilder();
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
        m_borderImage = panels::renderDashBorder(firstColor(colors), lineWidth / kDashWidthDivisor,
                                                 paths(m_dashPaths, unit * kDashGrowth, false), base);
        break;
    case panels::BorderStyle::dual:
        m_borderImage = panels::renderDualBorder(colors, lineWidth, paths(m_basePaths, 0, false), base);
        break;
    case panels::BorderStyle::neon: {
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

void EditRenderModel::updateShadow(bool force) {
    if (hasNoShadow(shadowColor)) {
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
            if (m_borderImage)
                bitmap.context().drawImage(*m_borderImage, whole);
            bitmap.context().drawImage(*source, whole);
            m_texture = bitmap.makeImage();
            ++m_rebuildCounts.silhouettes;
        }
    }
    ++m_rebuildCounts.shadowBlurs;
    m_shadowImage = cutout::MetalHandler::shared().blurImage(m_texture, shadowBlur * maxShadowBlurPixel);
}

EditRenderModel::ImagePtr EditRenderModel::setFilter(std::optional<panels::EditFilter> newFilter,
                                                     std::optional<panels::AdjustParams> newAdjust) {
    if (newFilter != filter || newAdjust != adjust) {
        filter = std::move(newFilter);
        adjust = std::move(newAdjust);
        updateFilteredImage();
    }
    return mirroredIfFlipped(m_hdImage);
}

void EditRenderModel::updateFilteredImage() {
    ++m_rebuildCounts.filterRenders;
    m_hdImage = panels::ImageFilter::convert(filteredGPUImage(m_gpuImage, filter, adjust));
    m_hdFilter = filter;
    m_hdAdjust = adjust;
}

EditRenderModel::ImagePtr
EditRenderModel::filteredGPUImage(ImagePtr image, const std::optional<panels::EditFilter>& filter,
                                  const std::optional<panels::AdjustParams>& adjust) {
    if (filter && filter->filterName && filter->filterIntensity > 0 && image) {
        if (auto output =
                panels::ImageFilter::customFilterOutput(*filter->filterName, filter->filterIntensity, *image))
            image = std::move(output);
    }
    if (filter && filter->filterTableURL && filter->filterIntensity > 0 && image) {
        if (auto output = panels::ImageFilter::lookupFilterOutput(*filter->filterTableURL,
                                                                  filter->filterIntensity, *image))
            image = std::move(output);
    }
    if (adjust && *adjust != panels::AdjustParams{} && image) {
        if (auto output = panels::ImageFilter::adjustFilterOutput(*adjust, *image))
            image = std::move(output);
    }
    return image;
}

std::shared_ptr<const EditRenderModel> EditRenderModel::exportCopy() const {
    auto copy = makeEmptyModel();
    copy->copyAppearance(*this);
    copy->id = id;
    copy->m_dashPaths = m_dashPaths;
    copy->blurredRadius = blurredRadius;
    copy->maxShadowBlurPixel = maxShadowBlurPixel;
    // copyAppearance puts a layer without shadow back to the default shadow; the export draws none then.
    copy->shadowBlur = shadowBlur;
    return copy;
}

void EditRenderModel::drawOnCanvas(gfx::Context& context, gfx::Size canvas) const {
    if (canvas.width <= 0)
        return;
    // The bitmap has a top-left origin, so no flip is needed: one canvas point is k pixels.
    const double k = context.size().width / canvas.width;
    context.save();
    context.scale(k, k);
    context.translate(canvas.width / 2, canvas.height / 2);
    draw(context);
    context.restore();
}

void EditRenderModel::draw(gfx::Context& context) const {
    if (!m_originalImage)
        return;
    const double scale = editorScale();
    const auto source = m_originalImage->withScale(1, gfx::Image::Orientation::Up);
    const double sourceWidth = source->pixelWidth();
    const double sourceHeight = source->pixelHeight();
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const bool hasBorder = borderStyle != panels::BorderStyle::clear;
    const bool hasShadow = !hasNoShadow(shadowColor);

    // The outline and the shadow are made from a copy of the picture no larger than the layer is in
    // the bitmap: above that size they would cost more and show nothing more. Only its alpha counts, so
    // the picture the canvas shows serves when no filter changed it: the canvas has readied its pixels
    // for drawing already.
    double pixelScale = m_imageScale;
    ImagePtr base = source;
    if (m_hdImage && !m_hdFilter && !m_hdAdjust)
        base = m_hdImage;
    else if (m_gpuImage)
        base = m_gpuImage;
    if (hasBorder || hasShadow) {
        const auto device = transform.concatenating(context.ctm());
        const double devicePerPoint =
            std::max(std::hypot(device.a, device.b), std::hypot(device.c, device.d));
        const double reduction = devicePerPoint / (scale * m_imageScale);
        if (reduction > 0 && reduction < kLargestReduction) {
            const double width = std::max(1.0, std::round(sourceWidth * reduction));
            const double height = std::max(1.0, std::round(sourceHeight * reduction));
            if (auto reduced = foundation::ImageUtilities::resized(*base, {width, height}, 1)) {
                base = reduced->withScale(1, gfx::Image::Orientation::Up);
                pixelScale = m_imageScale * width / sourceWidth;
            }
        }
    }
    // A whole-pixel margin keeps the padded picture on the pixel grid of its source.
    const double margin = std::ceil((strokeUnit() + maxShadowBlurPixel) * pixelScale);
    const double layerWidth = (base->pixelWidth() + 2 * margin) / scale / pixelScale;
    const double layerHeight = (base->pixelHeight() + 2 * margin) / scale / pixelScale;

    ImagePtr padded;
    if (hasBorder || hasShadow) {
        padded = foundation::ImageUtilities::padded(base, margin);
        if (!padded)
            return;
    }
    // The blurred copy only serves tracing the outline: a layer without one skips both.
    ImagePtr border;
    if (hasBorder) {
        const double radius = pixelScale * blurredRadius;
        ImagePtr traced = padded;
        if (radius != 0) {
            if (auto blurred = gfx::GaussianBlur::apply(*padded, radius / 2))
                traced = blurred;
            else
                core::Logger::error("the export's image blur failed; tracing the unblurred image");
        }
        const BorderBuilder builder{std::make_shared<cutout::ContoursHandler>(traced), traced};
        border = makeHDBorderImage(builder, borderStyle, borderColors, borderWidth, pixelScale);
    }
    const auto shadow =
        hasShadow ? makeShadowImage(padded, border, shadowColor, maxShadowBlurPixel * shadowBlur * pixelScale)
                  : nullptr;

    // The picture the canvas shows is the filtered one, unless the settings changed since it was made.
    ImagePtr picture;
    if (m_hdImage && m_hdFilter == filter && m_hdAdjust == adjust)
        picture = m_hdImage;
    else
        picture = panels::ImageFilter::convert(
            filteredGPUImage(source->converted(gfx::Image::Format::RGBA8), filter, adjust));
    if (!picture)
        picture = source;

    const double mirror = isFlip ? -1 : 1;
    const gfx::Rect padRect{-layerWidth / 2, -layerHeight / 2, layerWidth, layerHeight};
    const auto shadowTransform = bevelTransform.concatenating(translationTransform).concatenating(transform);
    context.save();
    clipToDrawnArea(context, shadow ? std::optional(shadowTransform.apply(padRect)) : std::nullopt,
                    transform.apply(padRect));
    context.setAlpha(opacity);
    context.beginTransparencyLayer();
    if (shadow) {
        context.save();
        context.concat(shadowTransform);
        context.scale(mirror, 1);
        context.setAlpha(shadowDegree);
        context.drawImage(*shadow, padRect);
        context.restore();
    }
    if (border) {
        context.save();
        context.concat(transform);
        context.scale(mirror, 1);
        context.drawImage(*border, padRect);
        context.restore();
    }
    const double imageWidth = sourceWidth / scale / m_imageScale;
    const double imageHeight = sourceHeight / scale / m_imageScale;
    context.save();
    context.concat(transform);
    context.scale(mirror, 1);
    context.drawImage(*picture, {-imageWidth / 2, -imageHeight / 2, imageWidth, imageHeight});
    context.restore();
    context.endTransparencyLayer();
    context.restore();
}

EditRenderModel::ImagePtr EditRenderModel::makeHDBorderImage(const BorderBuilder& builder,
                                                             panels::BorderStyle style,
                                                             const std::vector<gfx::Color>& colors,
                                                             double width) const {
    return makeHDBorderImage(builder, style, colors, width, m_imageScale);
}

EditRenderModel::ImagePtr EditRenderModel::makeHDBorderImage(const BorderBuilder& builder,
                                                             panels::BorderStyle style,
                                                             const std::vector<gfx::Color>& colors,
                                                             double width, double pixelScale) const {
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

EditRenderModel::Paths EditRenderModel::scaledDashPaths() const {
    return scaledDashPaths(m_imageScale);
}

EditRenderModel::Paths EditRenderModel::scaledDashPaths(double pixelScale) const {
    Paths scaled;
    if (!m_dashPaths)
        return scaled;
    for (const auto& path : *m_dashPaths)
        scaled.push_back(path.transformed(gfx::AffineTransform::scale(pixelScale, pixelScale)));
    return scaled;
}

EditRenderModel::ImagePtr EditRenderModel::makeShadowImage(const ImagePtr& image, const ImagePtr& border,
                                                           const std::optional<gfx::Color>& color,
                                                           double radius) {
    if (hasNoShadow(color))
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
    if (!blurred)
        blurred = image;
    return tinted(*blurred, *color);
}

std::shared_ptr<EditRenderModel> copyRenderModel(const EditRenderModel& model) {
    auto copy = model.makeEmptyModel();
    copy->copyAppearance(model);
    return copy;
}

} // namespace editor
