/*
 * Extends the two-column tips overlay with a small white triangle beside the size title.
 */
#include <help/HelpTipsForEraserViewController.h>

#include <foundation/BaseButton.h>

#include <ui/Layer.h>
#include <ui/ShapeLayer.h>

#include <gfx/Path.h>

namespace help {

void HelpTipsForEraserViewController::setupUI() {
    // The base must run first: it creates the size title button and the width used below.
    PanelTipsOverlayController::setupUI();
    // The real panel's corner mark after the size title.
    m_arrowLayer = ui::make<ui::ShapeLayer>();
    gfx::Path triangle;
    triangle.moveTo({6, 0});
    triangle.lineTo({6, 6});
    triangle.lineTo({0, 6});
    triangle.closeSubpath();
    m_arrowLayer->setPath(triangle);
    m_arrowLayer->setFillColor(gfx::Color::white());
    m_arrowLayer->setStrokeColor(gfx::Color::clear());
    // The mark starts 4 points after the title, so a 50-point title puts it at x = 54.
    m_arrowLayer->setFrame({sizeTitleWidth() + 4, 10, 6, 6});
    sizeTitleButton()->layer()->addSublayer(m_arrowLayer);
}

} // namespace help
