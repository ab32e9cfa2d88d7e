/*
 * Base view of a layer on the canvas: it keeps the layer's transform in m_trans and uses it to
 * decide which touches hit. Drawing does nothing here, the fit scale is fixed at 1, and a model
 * only supplies its transform.
 */
#include <editor/EditRenderView.h>

#include <gfx/Path.h>
#include <ui/Layer.h>

#include <cmath>

namespace editor {

void EditRenderView::initialize() {
    ui::View::initialize();
    // A layer is composited from its kept picture while another one moves over or under it.
    layer()->setShouldRasterize(true);
}

void EditRenderView::setTrans(const gfx::AffineTransform& trans) {
    m_trans = trans;
}

void EditRenderView::beginLiveTransform() {
    // A second begin before the end keeps the first base.
    if (!m_liveBase)
        m_liveBase = m_trans;
}

void EditRenderView::endLiveTransform() {
    if (!m_liveBase)
        return;
    m_liveBase.reset();
    // The view's own transform goes back to identity, and the final value is passed through
    // setTrans() once more.
    setTransform(gfx::AffineTransform::identity());
    setTrans(m_trans);
}

double EditRenderView::fitScale(double, double) const {
    return 1.0;
}

void EditRenderView::setRenderModel(std::shared_ptr<EditRenderModel> model) {
    if (model)
        setTrans(model->transform);
}

void EditRenderView::drawIn(gfx::Context&) const {}

ui::View* EditRenderView::hitTest(gfx::Point point, const ui::Event*) {
    if (isHidden())
        return nullptr;
    const double midX = m_renderFrame.x() + m_renderFrame.width() / 2;
    const double midY = m_renderFrame.y() + m_renderFrame.height() / 2;
    const gfx::Rect rect{midX - m_renderBounds.width() / 2, midY - m_renderBounds.height() / 2,
                         m_renderBounds.width(), m_renderBounds.height()};
    // Only the turn is taken from m_trans; the size comes from m_renderBounds. The rectangle is
    // rotated about the frame's centre.
    const double angle = std::atan2(static_cast<float>(m_trans.b), static_cast<float>(m_trans.a));
    const auto turn = gfx::AffineTransform::translation(-midX, -midY)
                          .concatenating(gfx::AffineTransform::rotation(angle))
                          .concatenating(gfx::AffineTransform::translation(midX, midY));
    return gfx::Path::rect(rect).transformed(turn).contains(point) ? this : nullptr;
}

} // namespace editor
