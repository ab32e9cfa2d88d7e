#include <help/RemoveObjectsHelpViewController.h>

#include <help/RemoveObjectsHelpView.h>

#include <foundation/LanguageUtil.h>

namespace help {

void RemoveObjectsHelpViewController::setupUI() {
    // The help view comes with the page's view, so its animation starts when the page loads.
    setHelpViewStorage(ui::make<RemoveObjectsHelpView>(helpViewFrame()));
    HelpPageController::setupUI();
}

std::string RemoveObjectsHelpViewController::pageTitle() const {
    return foundation::LanguageUtil::stringWithKey("remove_objects");
}

} // namespace help
