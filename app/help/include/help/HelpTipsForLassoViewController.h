#pragma once

#include <help/ToolTipsOverlayController.h>

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace help {

// The lasso's one-time tip: a picture of a closing loop and one line of text, placed from the top of its
// anchor (the cutout screen's root view). Main thread only.
class HelpTipsForLassoViewController : public ToolTipsOverlayController {
public:
    using ToolTipsOverlayController::ToolTipsOverlayController;

    // Null until the view loads.
    const std::shared_ptr<ui::Label>& tipLabel() const { return m_tipLabel; }
    const std::shared_ptr<ui::ImageView>& tipImageView() const { return m_tipImageView; }

protected:
    void setupUI() override;
    void layoutTips(double top, double width) override;

private:
    std::shared_ptr<ui::Label> m_tipLabel;
    std::shared_ptr<ui::ImageView> m_tipImageView;
};

} // namespace help
