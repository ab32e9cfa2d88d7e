#pragma once

#include <help/HelpPageController.h>

#include <string>

namespace help {

// The layer-order help page the editor opens the first time its layer list is expanded. Made through
// foundation::instantiateViewController. Main thread only.
class SortHelpViewController : public HelpPageController {
public:
    using HelpPageController::HelpPageController;

protected:
    void setupUI() override;
    std::string pageTitle() const override;
};

} // namespace help
