#include <help/SortHelpViewController.h>

#include <help/SortHelpView.h>

#include <foundation/LanguageUtil.h>

namespace help {

void SortHelpViewController::setupUI() {
    // The help view comes with the page's view, so its animation starts when the page loads.
    setHelpViewStorage(ui::make<SortHelpView>(helpViewFrame()));
    HelpPageController::setupUI();
}

std::string SortHelpViewController::pageTitle() const {
    return foundation::LanguageUtil::stringWithKey("text_layers");
}

} // namespace help
