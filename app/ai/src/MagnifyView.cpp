#include <ai/MagnifyView.h>

#include <ui/Layer.h>

#include <gfx/Context.h>

namespace ai {

void MagnifyView::draw(gfx::Context& context, const gfx::Rect&) {
    const gfx::Rect b = bounds();
    if (const auto& color = backgroundColor(); color && color->alpha() > 0) {
        context.setFillColor(*color);
        context.fillRect(b);
    }
    context.translate(b.midX(), b.midY());
    context.scale(m_scale, m_scale);
    auto target = m_targetView.lock();
    if (!target || !m_targetPoint)
        return;
    context.translate(-m_targetPoint->x, -m_targetPoint->y);
    // render() places the layer in its superlayer; undo that to draw in the target's own space.
    auto& layer = *target->layer();
    context.concat(layer.model().toSuperlayer().inverted());
    layer.render(context);
}

} // namespace ai
