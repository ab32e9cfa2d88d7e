#include <help/LassoHelpController.h>

#include <help/LassoHelpView.h>

#include <foundation/LanguageUtil.h>

namespace help {

void LassoHelpController::setupUI() {
    // The help view comes with the page's view, so its animation starts when the page loads.
    setHelpViewStorage(ui::make<LassoHelpView>(helpViewFrame()));
    HelpPageController::setupUI();
}

std::string LassoHelpController::pageTitle() const {
    return foundation::LanguageUtil::stringWithKey("text_lasso");
}

} // namespace help
