#pragma once

#include <help/PanelTipsOverlayController.h>

#include <memory>

namespace ui {
class ShapeLayer;
}

namespace help {

// The eraser and repair brushes' one-time tips: the offset and the size, whose title carries the corner
// mark of the real panel. Main thread only.
class HelpTipsForEraserViewController : public PanelTipsOverlayController {
public:
    using PanelTipsOverlayController::PanelTipsOverlayController;

    // Null until the view loads.
    const std::shared_ptr<ui::ShapeLayer>& arrowLayer() const { return m_arrowLayer; }

protected:
    void setupUI() override;
    std::string_view sizeTitleKey() const override { return "size"; }
    std::string_view sizeTipKey() const override { return "hint_eraser_degree"; }

private:
    std::shared_ptr<ui::ShapeLayer> m_arrowLayer;
};

} // namespace help
