#include <editor/TextRenderModel.h>

#include <editor/EditorScale.h>

#include <foundation/ColorUtilities.h>

#include <gfx/AttributedString.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/TextLayout.h>

#include <cmath>

namespace editor {

namespace {

gfx::TextAlignment alignmentOf(int alignment) {
    switch (alignment) {
    case 0:
        return gfx::TextAlignment::Left;
    case 2:
        return gfx::TextAlignment::Right;
    default:
        return gfx::TextAlignment::Center;
    }
}

gfx::TextLayout layoutOf(const text::TextModel& model, double width) {
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::namedOrSystem(model.fontName, model.fontSize);
    const auto& hexs = model.text.color.hexs;
    const auto color = hexs.empty() ? gfx::Color::white() : foundation::ColorUtilities::fromHex(hexs.front());
    attributes.foregroundColor = color.withAlphaComponent(color.alpha() * model.text.alpha);
    attributes.paragraphStyle.alignment = alignmentOf(model.align.alignment);
    return gfx::TextLayout(gfx::AttributedString(model.title, attributes),
                           {width, gfx::TextLayout::unlimited});
}

} // namespace

gfx::Size TextRenderModel::usedSize() const {
    if (!renderData)
        return {0, 0};
    return layoutOf(renderData->data, m_containerWidth).size();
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
        if (auto width = model.editTextMaxWidth ? model.editTextMaxWidth : model.renderTextWidth)
            m_containerWidth = std::ceil(*width);
    }
    const double scale = editorScale();
    const auto size = textSize();
    if (!std::isfinite(size.width) || !std::isfinite(size.height))
        return;
    const int pixelWidth = static_cast<int>(scale * size.width);
    const int pixelHeight = static_cast<int>(scale * size.height);
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;
    gfx::BitmapContext bitmap(pixelWidth, pixelHeight, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    if (!bitmap.isValid())
        return;
    bitmap.context().scale(scale, scale);
    drawText(bitmap.context());
    m_thumbnailImage = bitmap.makeImage();
}

void TextRenderModel::drawText(gfx::Context& context) const {
    if (!renderData)
        return;
    context.save();
    layoutOf(renderData->data, m_containerWidth).draw(context, {renderData->padding, renderData->padding});
    context.restore();
}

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

double TextRenderModel::fitScale(double width, double height) const {
    const auto used = usedSize();
    return std::min(width / used.width, height / used.height);
}

std::shared_ptr<EditRenderModel> TextRenderModel::makeEmptyModel() const {
    auto model = std::make_shared<TextRenderModel>();
    if (renderData)
        model->renderData.emplace(renderData->data);
    model->m_containerWidth = m_containerWidth;
    model->renderImage();
    return model;
}

} // namespace editor
