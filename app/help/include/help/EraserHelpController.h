#pragma once

#include <help/HelpPageController.h>

#include <string>

namespace help {

// The eraser's help page, opened from the cutout screen. Made through foundation::instantiateViewController.
// Main thread only.
class EraserHelpController : public HelpPageController {
public:
    using HelpPageController::HelpPageController;

protected:
    void setupUI() override;
    std::string pageTitle() const override;
};

} // namespace help
