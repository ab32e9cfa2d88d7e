/*
 * Shows a cut-out layer and keeps its replace bubble in step with the model. The model given to
 * the constructor waits until initialize, and later models go through setRenderModel, which shows
 * or hides the bubble again. The bubble is held weakly, so it is locked before use and passed over
 * once it is gone.
 */
#include <editor/CutoutImageRenderView.h>

#include <core/UUID.h>

namespace editor {

CutoutImageRenderView::CutoutImageRenderView(std::shared_ptr<CutoutEditRenderModel> model,
                                             const gfx::Rect& frame)
    : EditImageRenderView(frame), m_id(core::UUID().uuidString()), m_initialModel(std::move(model)) {}

void CutoutImageRenderView::initialize() {
    EditImageRenderView::initialize();
    // The move empties m_initialModel, so the model is handed over once; a null model skips the
    // call.
    if (auto model = std::move(m_initialModel))
        setRenderModel(std::move(model));
    applyIndicatorRule();
}

void CutoutImageRenderView::setReplaceIndicatorView(std::weak_ptr<ui::View> view) {
    m_replaceIndicatorView = std::move(view);
    applyIndicatorRule();
    updateRenderFrame();
}

void CutoutImageRenderView::setRenderModel(std::shared_ptr<EditRenderModel> model) {
    EditImageRenderView::setRenderModel(std::move(model));
    applyIndicatorRule();
}

void CutoutImageRenderView::updateRenderFrame() {
    EditImageRenderView::updateRenderFrame();
    if (auto indicator = m_replaceIndicatorView.lock()) {
        const auto viewBounds = bounds();
        indicator->setCenter(
            {viewBounds.x() + viewBounds.width() / 2, viewBounds.y() + viewBounds.height() / 2});
        // Beside the pictures, which keep their place while a live transform runs (this view moves them).
        const gfx::AffineTransform& placed = m_liveBase ? *m_liveBase : m_trans;
        // Only the offset is taken, so the bubble follows the layer without turning or growing: a
        // layer scaled by 2 and moved by (30, 10) moves the bubble by (30, 10) at its own size.
        indicator->setTransform(gfx::AffineTransform::translation(placed.tx, placed.ty));
    }
}

std::shared_ptr<ui::View> CutoutImageRenderView::replaceCutout(cutout::CutoutStyleModel model,
                                                               bool canReplace) {
    if (auto layer = std::dynamic_pointer_cast<CutoutEditRenderModel>(m_editRenderModel)) {
        layer->replaceCutout(std::move(model), canReplace);
        // The layer object is the same and only its content changed, so it is set again for the
        // view to take up the new picture.
        setRenderModel(layer);
    }
    applyIndicatorRule();
    return m_replaceIndicatorView.lock();
}

void CutoutImageRenderView::applyIndicatorRule() {
    if (auto indicator = m_replaceIndicatorView.lock())
        indicator->setHidden(!(m_editRenderModel && m_editRenderModel->isReplaceable()));
}

std::shared_ptr<CutoutImageRenderView> CutoutImageRenderView::copy() const {
    std::shared_ptr<CutoutEditRenderModel> model;
    if (auto source = std::dynamic_pointer_cast<CutoutEditRenderModel>(m_editRenderModel)) {
        model = std::make_shared<CutoutEditRenderModel>(std::nullopt, false);
        // copyAppearance also takes the replace flag, the cut-out result and the cartoon style.
        model->copyAppearance(*source);
    }
    auto view = ui::make<CutoutImageRenderView>(std::move(model), frame());
    // The copy answers to the same id as its source; the bubble is not carried over.
    view->m_id = m_id;
    view->m_shouldAICutout = m_shouldAICutout;
    return view;
}

} // namespace editor
