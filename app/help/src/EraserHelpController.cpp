#include <help/EraserHelpController.h>

#include <help/EraserHelpView.h>

#include <foundation/LanguageUtil.h>

namespace help {

void EraserHelpController::setupUI() {
    // The help view comes with the page's view, so its animation starts when the page loads.
    setHelpViewStorage(ui::make<EraserHelpView>(helpViewFrame()));
    HelpPageController::setupUI();
}

std::string EraserHelpController::pageTitle() const {
    return foundation::LanguageUtil::stringWithKey("text_eraser");
}

} // namespace help
