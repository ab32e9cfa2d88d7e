#pragma once

#include <help/HelpPageController.h>

#include <string>

namespace help {

// The remove-objects help page. Made through foundation::instantiateViewController. Main thread only.
class RemoveObjectsHelpViewController : public HelpPageController {
public:
    using HelpPageController::HelpPageController;

protected:
    void setupUI() override;
    std::string pageTitle() const override;
};

} // namespace help
