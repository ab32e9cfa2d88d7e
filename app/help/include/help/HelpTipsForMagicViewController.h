#pragma once

#include <help/PanelTipsOverlayController.h>

namespace help {

// The magic brush's one-time tips: the offset column only. Main thread only.
class HelpTipsForMagicViewController : public PanelTipsOverlayController {
public:
    using PanelTipsOverlayController::PanelTipsOverlayController;
};

} // namespace help
