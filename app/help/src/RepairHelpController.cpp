#include <help/RepairHelpController.h>

#include <help/RepairHelpView.h>

#include <foundation/LanguageUtil.h>

namespace help {

void RepairHelpController::setupUI() {
    // The help view comes with the page's view, so its animation starts when the page loads.
    setHelpViewStorage(ui::make<RepairHelpView>(helpViewFrame()));
    HelpPageController::setupUI();
}

std::string RepairHelpController::pageTitle() const {
    return foundation::LanguageUtil::stringWithKey("text_repair");
}

} // namespace help
