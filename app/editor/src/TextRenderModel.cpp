/*
 * Lays out a text layer's string and draws it, as a thumbnail picture or straight into a given
 * context. renderImage builds the layout from renderData; the sizes and the draw methods read that
 * layout, so without it the used size is zero and nothing is drawn. drawOnCanvas scales to the
 * output and hands over to drawPlaced, which applies the layer's placement and ends in drawText.
 */
#include <editor/TextRenderModel.h>

#include <editor/EditorScale.h>

#include <core/Logger.h>

#include <gfx/AttributedString.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include <cmath>
#include <string>

namespace editor {

namespace {

// Largest picture side; a larger one means a broken size, not a text.
constexpr double maximumPictureSide = 16384;

} // namespace

gfx::Size TextRenderModel::usedSize() const {
    if (!renderData || !m_layout)
        return {0, 0};
    return m_layout->size();
}

gfx::Size TextRenderModel::textSize() const {
    if (!renderData)
        return {0, 0};
    const auto used = usedSize();
    return {used.width + 2 * renderData->padding, used.height + 2 * renderData->padding};
}

void TextRenderModel::renderImage() {
    if (renderData) {
        const auto& model = renderData->data;
        // The edit width wins over the render width. With neither set, m_containerWidth keeps its
        // earlier value, which is why the copy methods carry it over. Rounding up turns 100.2 into
        // 101, so the container is not narrower than asked.
        if (auto width = model.editTextMaxWidth ? model.editTextMaxWidth : model.renderTextWidth)
            m_containerWidth = std::ceil(*width);
        m_layout.emplace(gfx::AttributedString(renderData->title, renderData->attributes),
                         gfx::Size{m_containerWidth, gfx::TextLayout::unlimited});
    }
    const double scale = editorScale();
    const auto size = textSize();
    const double width = scale * size.width;
    const double height = scale * size.height;
    // Checked before the casts below, since converting NaN or a double beyond int's range is
    // undefined. The new layout is already stored at this point, though the old picture stays.
    if (!std::isfinite(width) || !std::isfinite(height) || width > maximumPictureSide ||
        height > maximumPictureSide) {
        core::Logger::error("text layer: picture size " + std::to_string(width) + " x " +
                            std::to_string(height) + " px not drawable; picture kept");
        return;
    }
    // The casts truncate: 100.7 becomes 100, and a side under one pixel becomes 0 and ends here,
    // as does a model without renderData.
    const int pixelWidth = static_cast<int>(width);
    const int pixelHeight = static_cast<int>(height);
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;
    gfx::BitmapContext bitmap(pixelWidth, pixelHeight,
                              gfx::BitmapContext::ByteLayout::BGRAPremultipliedFirst);
    if (!bitmap.isValid())
        return;
    // Top-left bitmap: user space in points, y down, with no flip to undo. In the drawing's own byte
    // order, so that the context draws into it directly (the picture is BGRA either way).
    bitmap.context().scale(scale, scale);
    drawText(bitmap.context(), false, scale, 0, 1);
    m_pictures.setThumbnailImage(bitmap.makeImage());
}

void TextRenderModel::drawText(gfx::Context& context, bool flipped, double layerScale, double angle,
                               double outputScale) const {
    if (!renderData || !m_layout)
        return;
    const auto size = textSize();
    context.save();
    renderData->draw(context, flipped, {0, 0, size.width, size.height}, layerScale, angle, outputScale,
                     *m_layout);
    context.restore();
}

void TextRenderModel::drawPlaced(gfx::Context& context, gfx::Point centre,
                                 const gfx::AffineTransform& placement, double outputScale) const {
    if (!renderData || !m_layout)
        return;
    // For a uniform scale with rotation, a = 0, b = 2, c = -2, d = 0 gives sx = sy = 2 and an
    // angle of 90 degrees.
    const double sx = std::hypot(placement.a, placement.c);
    const double sy = std::hypot(placement.b, placement.d);
    const double angle = std::atan2(static_cast<float>(placement.b), static_cast<float>(placement.a));
    const auto size = textSize();
    context.save();
    // The last translation acts on the text first: its centre goes to the origin, then it is
    // scaled, turned and moved, so scale and rotation leave the centre in place.
    context.translate(centre.x + placement.tx, centre.y + placement.ty);
    context.rotate(angle);
    context.scale(sx, sy);
    context.translate(-size.width / 2, -size.height / 2);
    drawText(context, false, sx, angle, outputScale);
    context.restore();
}

void TextRenderModel::drawOnCanvas(gfx::Context& context, gfx::Size canvas) const {
    if (canvas.width <= 0)
        return;
    // Top-left origin: the on-screen placement scaled by k, no flip; the shadow's offset and blur are
    // given in output pixels.
    const double k = context.size().width / canvas.width;
    context.save();
    context.scale(k, k);
    drawPlaced(context, {canvas.width / 2, canvas.height / 2}, transform, k);
    context.restore();
}

// Unlike copy, it does not lay out or draw the text; renderImage has to run on the result before
// it can measure or draw.
std::shared_ptr<EditRenderModel> TextRenderModel::snapshotCopy() const {
    auto model = std::make_shared<TextRenderModel>();
    if (renderData)
        model->renderData.emplace(renderData->data);
    model->m_containerWidth = m_containerWidth;
    model->copyProperties(*this);
    return model;
}

std::shared_ptr<EditRenderModel> TextRenderModel::copy() const {
    auto model = std::make_shared<TextRenderModel>();
    if (renderData)
        model->renderData.emplace(renderData->data);
    model->m_containerWidth = m_containerWidth;
    model->renderImage();
    model->copyProperties(*this);
    return model;
}

bool TextRenderModel::isEqual(const EditRenderModel& other) const {
    if (!EditRenderModel::isEqual(other))
        return false;
    const auto* textLayer = dynamic_cast<const TextRenderModel*>(&other);
    if (!textLayer)
        return false;
    if (!renderData || !textLayer->renderData)
        return !renderData && !textLayer->renderData;
    return renderData->data == textLayer->renderData->data;
}

// Takes the smaller ratio so that both sides fit: used 100 x 50 into 200 x 200 gives min(2, 4) =
// 2. Padding is not counted, and the layout must have a size above zero.
double TextRenderModel::fitScale(double width, double height) const {
    const auto used = usedSize();
    return std::min(width / used.width, height / used.height);
}

// Keeps text and container width but skips copyProperties, so the placement starts from the new
// model's defaults.
std::shared_ptr<EditRenderModel> TextRenderModel::makeEmptyModel() const {
    auto model = std::make_shared<TextRenderModel>();
    if (renderData)
        model->renderData.emplace(renderData->data);
    model->m_containerWidth = m_containerWidth;
    model->renderImage();
    return model;
}

} // namespace editor
