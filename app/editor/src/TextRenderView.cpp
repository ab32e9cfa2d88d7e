/*
 * Shows a text layer on screen and keeps its frame in step with its text and placement. A text
 * change goes through update, which renders the model and then measures it; a move goes through
 * setTrans, which hands the transform to the model and measures again. The frame is worked out
 * from m_trans and the model's text size, while draw and drawIn leave the drawing to the model.
 */
#include <editor/TextRenderView.h>

#include <gfx/Context.h>

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

struct Decomposed {
    double sx;
    double sy;
    double angle;
};

Decomposed decompose(const gfx::AffineTransform& trans) {
    return {std::hypot(trans.a, trans.c), std::hypot(trans.b, trans.d),
            std::atan2(static_cast<float>(trans.b), static_cast<float>(trans.a))};
}

} // namespace

void TextRenderView::initialize() {
    EditRenderView::initialize();
    setBackgroundColor(gfx::Color::clear());
}

std::shared_ptr<TextRenderModel> TextRenderView::textModel() const {
    return std::dynamic_pointer_cast<TextRenderModel>(m_editRenderModel);
}

void TextRenderView::update(const text::TextModel& model) {
    auto layer = textModel();
    if (!layer) {
        layer = std::make_shared<TextRenderModel>();
        // A model made here takes over the view's placement, so that drawIn, which reads the
        // model's transform, agrees with draw, which reads m_trans.
        layer->transform = m_trans;
        m_editRenderModel = layer;
    }
    layer->renderData.emplace(model);
    // Must come before updateRenderFrame, which reads the text size from the layout built here.
    layer->renderImage();
    updateRenderFrame();
    setNeedsDisplay();
}

void TextRenderView::updateRenderFrame() {
    auto layer = textModel();
    if (!layer)
        return;
    const auto size = layer->textSize();
    const auto [sx, sy, angle] = decompose(m_trans);
    m_renderBounds = {0, 0, size.width * sx, size.height * sy};
    const auto viewBounds = bounds();
    const gfx::Rect centred{(viewBounds.width() - size.width) / 2, (viewBounds.height() - size.height) / 2,
                            size.width, size.height};
    const double midX = centred.x() + size.width / 2;
    const double midY = centred.y() + size.height / 2;
    // Moving the centre to the origin first makes rotation and scale act about the centre; the
    // last step puts it back with the placement's offset added.
    auto box = gfx::AffineTransform::translation(-midX, -midY).apply(centred);
    box = gfx::AffineTransform::rotation(angle).apply(box);
    box = gfx::AffineTransform::scale(sx, sy).apply(box);
    m_renderFrame = gfx::AffineTransform::translation(midX + m_trans.tx, midY + m_trans.ty).apply(box);
}

void TextRenderView::setTrans(const gfx::AffineTransform& trans) {
    EditRenderView::setTrans(trans);
    if (auto layer = textModel(); layer && layer->renderData) {
        layer->transform = trans;
        setNeedsDisplay();
        updateRenderFrame();
    }
}

void TextRenderView::setRenderModel(std::shared_ptr<EditRenderModel> model) {
    if (!model)
        return;
    setTrans(model->transform);
    m_editRenderModel = std::move(model);
    updateRenderFrame();
    setNeedsDisplay();
}

void TextRenderView::layoutSubviews() {
    EditRenderView::layoutSubviews();
    updateRenderFrame();
}

void TextRenderView::draw(gfx::Context& context, const gfx::Rect& rect) {
    // The base draw would mark the view as drawing nothing.
    if (auto layer = textModel())
        layer->drawPlaced(context, {rect.x() + rect.width() / 2, rect.y() + rect.height() / 2}, m_trans, 1);
}

void TextRenderView::drawIn(gfx::Context& context) const {
    if (auto layer = textModel())
        layer->drawOnCanvas(context, bounds().size);
}

std::shared_ptr<TextRenderView> TextRenderView::copy() const {
    auto view = ui::make<TextRenderView>(frame());
    // The new view gets a copied model, not a shared one; without a model it stays empty.
    if (m_editRenderModel)
        view->setRenderModel(copyRenderModel(*m_editRenderModel));
    return view;
}

} // namespace editor
