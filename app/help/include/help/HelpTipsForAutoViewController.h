#pragma once

#include <help/PanelTipsOverlayController.h>

namespace help {

// The auto tool's one-time tips: the offset and the colour threshold, whose arrow starts at the end of its
// title. Main thread only.
class HelpTipsForAutoViewController : public PanelTipsOverlayController {
public:
    using PanelTipsOverlayController::PanelTipsOverlayController;

protected:
    std::string_view sizeTitleKey() const override { return "text_threshold"; }
    std::string_view sizeTipKey() const override { return "hint_auto_threshold"; }
    float sizeMinimum() const override { return 10; }
    double sizeArrowX(double width) override;
};

} // namespace help
