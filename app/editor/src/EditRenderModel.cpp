/*
 * Holds the settings and pictures of one canvas layer and draws the layer into a bitmap for
 * export. Setters pass picture work to m_pictures and filter work to m_filterState, while
 * geometry() supplies placement and mirroring. The copy methods differ in what they carry over:
 * copyProperties takes settings and id, copyAppearance takes pictures and settings but no id. For
 * an export, exportCopy() makes a model that has all draw() reads, then drawOnCanvas() maps canvas
 * points to pixels and calls draw(), which builds outline and shadow afresh at the size needed.
 */
#include <editor/EditRenderModel.h>

#include <editor/EditorScale.h>

#include <cutout/ContoursHandler.h>
#include <foundation/ImageUtilities.h>
#include <panels/ImageFilter.h>

#include <core/Logger.h>
#include <core/UUID.h>
#include <gfx/Context.h>
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace editor {

namespace {

constexpr double kMaskAlpha = 0.5;
// The export makes outline and shadow from a reduced copy only when that saves more than a few pixels.
constexpr double kLargestReduction = 0.9;

// Clips to whole device pixels around `drawn`, so a layer's transparency group covers that area instead
// of the whole bitmap.
void clipToDrawnArea(gfx::Context& context, const gfx::Rect& drawn) {
    const auto ctm = context.ctm();
    // One pixel of slack for the edge pixels that smoothing touches.
    const gfx::Rect device = ctm.apply(drawn).integral().insetBy(-1, -1);
    context.clip(ctm.inverted().apply(device));
}

} // namespace

EditRenderModel::EditRenderModel() : id(core::UUID().uuidString()) {}

EditRenderModel::~EditRenderModel() = default;

void EditRenderModel::setOriginalImage(ImagePtr image) {
    m_pictures.setOriginalImage(std::move(image));
    // The argument has been moved from by now, so the picture is read back from m_pictures.
    setImage(m_pictures.originalImage());
}

// Gives the picture's shape in half-opaque black, mirrored like the layer; null when the layer is
// not replaceable or has no HD picture.
EditRenderModel::ImagePtr EditRenderModel::imageMaskImage() const {
    if (!isReplaceable() || !hdImage())
        return nullptr;
    return geometry().mirrored(
        LayerPictures::tinted(*hdImage(), gfx::Color::black().withAlphaComponent(kMaskAlpha)));
}

EditRenderModel::ImagePtr EditRenderModel::borderMaskImage() const {
    if (!isReplaceable() || !borderImage())
        return nullptr;
    return geometry().mirrored(
        LayerPictures::tinted(*borderImage(), gfx::Color::black().withAlphaComponent(kMaskAlpha)));
}

EditRenderModel::ImagePtr EditRenderModel::shadowDisplayImage() const {
    const auto& shadow = m_pictures.shadowImage();
    if (!shadow)
        return nullptr;
    // The degree replaces the alpha of the colour here, whereas draw() makes the shadow in its
    // colour and applies the degree as context alpha.
    const auto color = shadowColor.value_or(gfx::Color::clear()).withAlphaComponent(shadowDegree);
    return geometry().mirrored(LayerPictures::tinted(*shadow, color));
}

// Acts only while the colour counts as no shadow, so callers must assign shadowColor first. A
// layer with a shadow keeps its values.
void EditRenderModel::resetShadowIfNeeded() {
    if (!LayerPictures::isNoShadow(shadowColor))
        return;
    shadowBlur = 0.5;
    shadowDegree = 0.3;
    translationTransform = gfx::AffineTransform::translation(14, 14);
    bevelTransform = gfx::AffineTransform::identity();
}

void EditRenderModel::setImage(const ImagePtr& image) {
    // The same sum, multiplied by pixelScale, is the margin in draw(); the two must stay in step
    // so that outline and shadow have equal room on canvas and in the export.
    m_pictures.setImage(image, std::ceil(LayerPictures::strokeUnit() + maxShadowBlurPixel));
    if (image)
        m_filterState.showUnfiltered();
}

void EditRenderModel::resetBorder() {
    m_pictures.resetBorder(blurredRadius);
}

// The images are written through the copy, so this model is left untouched; the returned paths are
// not used here.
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

// Takes pictures as well as settings, but leaves the id alone, so the receiver keeps its own
// identity. The order matters: the reset comes after shadowBlur and before the degree and the two
// transforms. For a layer without shadow the blur therefore ends at the default 0.5, while the
// other three are those of the other model.
void EditRenderModel::copyAppearance(const EditRenderModel& other) {
    transform = other.transform;
    isFlip = other.isFlip;
    opacity = other.opacity;
    // The pictures (source to polygon paths), and what the shown one was rendered with.
    m_pictures.takeAppearance(other.m_pictures);
    m_filterState.takeRendered(other.m_filterState);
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

// Takes the id and the settings, and of the pictures only the image scale. Here the reset runs
// before all the shadow values are assigned, so the other model's values win even when it has no
// shadow, and isEqual() can compare them.
void EditRenderModel::copyProperties(const EditRenderModel& other) {
    id = other.id;
    transform = other.transform;
    opacity = other.opacity;
    m_pictures.takeImageScale(other.m_pictures);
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

// Compares id and settings, not the pictures themselves. The shadow's position is compared as the
// placement geometry() works out, and numbers must match exactly, without tolerance.
bool EditRenderModel::isEqual(const EditRenderModel& other) const {
    if (id != other.id)
        return false;
    if (transform != other.transform || opacity != other.opacity)
        return false;
    if (imageScale() != other.imageScale() || borderStyle != other.borderStyle)
        return false;
    if (borderColors != other.borderColors || borderWidth != other.borderWidth)
        return false;
    if (shadowColor != other.shadowColor)
        return false;
    if (shadowBlur != other.shadowBlur || shadowDegree != other.shadowDegree)
        return false;
    if (geometry().shadowPlacement() != other.geometry().shadowPlacement())
        return false;
    if (isFlip != other.isFlip)
        return false;
    return filter == other.filter && adjust == other.adjust;
}

double EditRenderModel::fitScale(double width, double height) const {
    const auto& thumbnail = thumbnailImage();
    if (!thumbnail)
        return 1;
    // Pixels become points before fitting: at an editor scale of 3, a thumbnail 300 pixels wide
    // counts as 100 points. Without a thumbnail the result is 1.
    const double scale = editorScale();
    return LayerGeometry::fitScale({thumbnail->pixelWidth() / scale, thumbnail->pixelHeight() / scale}, width,
                                   height);
}

std::shared_ptr<EditRenderModel> EditRenderModel::makeEmptyModel() const {
    return std::make_shared<EditRenderModel>();
}

void EditRenderModel::makeBorderBuilder() {
    m_pictures.makeBorderBuilder(blurredRadius);
}

// The values go straight to m_pictures; the border fields that draw() reads are not changed by
// this call.
void EditRenderModel::updateBorder(panels::BorderStyle style, const std::vector<gfx::Color>& colors,
                                   double width) {
    m_pictures.updateBorder(style, colors, width, blurredRadius);
}

void EditRenderModel::updateShadow(bool force) {
    // shadowBlur is a fraction of the largest blur: 0.5 with a maximum of 40 gives a radius of 20.
    // draw() uses the same product, times pixelScale.
    m_pictures.updateShadow(shadowColor, shadowBlur * maxShadowBlurPixel, force);
}

EditRenderModel::ImagePtr EditRenderModel::setFilter(std::optional<panels::EditFilter> newFilter,
                                                     std::optional<panels::AdjustParams> newAdjust) {
    // Rendering is skipped when both settings are unchanged. They must be stored before the
    // update, which reads the fields; the mirrored picture is returned either way.
    if (newFilter != filter || newAdjust != adjust) {
        filter = std::move(newFilter);
        adjust = std::move(newAdjust);
        updateFilteredImage();
    }
    return geometry().mirrored(hdImage());
}

void EditRenderModel::updateFilteredImage() {
    m_pictures.setHDImage(m_filterState.render(gpuImage(), filter, adjust));
}

EditRenderModel::RebuildCounts EditRenderModel::rebuildCounts() const {
    return {m_pictures.imageBlurs(), m_pictures.silhouettes(), m_pictures.shadowBlurs(),
            m_filterState.renders()};
}

// Adds to copyAppearance what it leaves out: the id, the dash paths and the two blur sizes from
// which draw() works out its margin and radii.
std::shared_ptr<const EditRenderModel> EditRenderModel::exportCopy() const {
    auto copy = makeEmptyModel();
    copy->copyAppearance(*this);
    copy->id = id;
    copy->m_pictures.takeDashPaths(m_pictures);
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

// Paints shadow, outline and picture in that order, each centred on the origin. Nothing is drawn
// without an original image or with an empty one.
void EditRenderModel::draw(gfx::Context& context) const {
    const auto& original = originalImage();
    if (!original)
        return;
    const double scale = editorScale();
    const double imageScale = this->imageScale();
    const auto source = original->withScale(1, gfx::Image::Orientation::Up);
    const double sourceWidth = source->pixelWidth();
    const double sourceHeight = source->pixelHeight();
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const bool hasBorder = borderStyle != panels::BorderStyle::clear;
    const bool hasShadow = !LayerPictures::isNoShadow(shadowColor);
    const LayerGeometry placement = geometry();

    // The outline and the shadow are made from a copy of the picture no larger than the layer is in
    // the bitmap: above that size they would cost more and show nothing more. Only its alpha counts, so
    // the picture the canvas shows serves when no filter changed it: the canvas has readied its pixels
    // for drawing already.
    double pixelScale = imageScale;
    ImagePtr base = source;
    if (hdImage() && m_filterState.isUnfiltered())
        base = hdImage();
    else if (gpuImage())
        base = gpuImage();
    if (hasBorder || hasShadow) {
        // Device pixels wanted per source pixel. At 0.5 a picture of 1000 pixels is reduced to
        // 500; at 0.95 it stays whole, as does one with a scale of zero.
        const double reduction = placement.deviceScale(context.ctm()) / (scale * imageScale);
        if (reduction > 0 && reduction < kLargestReduction) {
            // At least one pixel is kept, so a very thin layer still has a picture to trace.
            const double width = std::max(1.0, std::round(sourceWidth * reduction));
            const double height = std::max(1.0, std::round(sourceHeight * reduction));
            if (auto reduced = foundation::ImageUtilities::resized(*base, {width, height}, 1)) {
                base = reduced->withScale(1, gfx::Image::Orientation::Up);
                // Uses the rounded width, not `reduction`: 1001 pixels at 0.5 round to 501, and
                // the factor is 501/1001. If resizing fails, `base` and pixelScale both stay at
                // full size and still agree.
                pixelScale = imageScale * width / sourceWidth;
            }
        }
    }
    // A whole-pixel margin keeps the padded picture on the pixel grid of its source.
    const double margin = std::ceil((LayerPictures::strokeUnit() + maxShadowBlurPixel) * pixelScale);
    // Undoes the reduction, so the layer keeps its size in points. With scale 2 and imageScale 1,
    // 500 reduced pixels at pixelScale 0.5 give 500 points, as the full 1000 pixels do; the margin
    // is added on both sides.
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
        // A radius of zero needs no blur, and a failed blur falls back to the sharp picture, so
        // the outline is still drawn.
        if (radius != 0) {
            if (auto blurred = gfx::GaussianBlur::apply(*padded, radius / 2))
                traced = blurred;
            else
                core::Logger::error("the export's image blur failed; tracing the unblurred image");
        }
        const BorderBuilder builder{std::make_shared<cutout::ContoursHandler>(traced), traced};
        border = m_pictures.makeHDBorderImage(builder, borderStyle, borderColors, borderWidth, pixelScale);
    }
    // Must follow the outline, which is passed in along with the padded picture; `border` is null
    // for a layer that has none.
    const auto shadow = hasShadow
                            ? LayerPictures::makeShadowImage(padded, border, shadowColor,
                                                             maxShadowBlurPixel * shadowBlur * pixelScale)
                            : nullptr;

    // The picture the canvas shows is the filtered one, unless the settings changed since it was made.
    ImagePtr picture;
    if (hdImage() && m_filterState.renderedWith(filter, adjust))
        picture = hdImage();
    else
        picture = panels::ImageFilter::convert(
            LayerFilter::filtered(source->converted(gfx::Image::Format::RGBA8), filter, adjust));
    if (!picture)
        picture = source;

    const double mirror = placement.mirrorScale();
    const gfx::Rect padRect{-layerWidth / 2, -layerHeight / 2, layerWidth, layerHeight};
    const auto shadowTransform = placement.shadowPlacement();
    context.save();
    clipToDrawnArea(context, placement.drawnArea(padRect, shadow != nullptr));
    context.setAlpha(opacity);
    // Opacity is set before the group begins, so it applies once to the finished layer. At 0.5,
    // set on each drawing instead, the shadow and outline would show through the picture.
    context.beginTransparencyLayer();
    if (shadow) {
        context.save();
        context.concat(shadowTransform);
        // Comes after the placement matrix, so the mirroring happens in the layer's own axes and
        // does not move the layer on the canvas.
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
    // The size comes from the source and imageScale, not from `base` or `picture`, so neither the
    // reduction nor the filter's output changes it.
    const double imageWidth = sourceWidth / scale / imageScale;
    const double imageHeight = sourceHeight / scale / imageScale;
    context.save();
    context.concat(transform);
    context.scale(mirror, 1);
    context.drawImage(*picture, {-imageWidth / 2, -imageHeight / 2, imageWidth, imageHeight});
    context.restore();
    context.endTransparencyLayer();
    context.restore();
}

// The copy looks the same but keeps the new id from its constructor, unlike copy(), which takes
// the id over.
std::shared_ptr<EditRenderModel> copyRenderModel(const EditRenderModel& model) {
    auto copy = model.makeEmptyModel();
    copy->copyAppearance(model);
    return copy;
}

} // namespace editor
