/*
 * Supplies the description key and the demo that the single-card base view asks for.
 */
#include <help/AutoHelpView.h>

#include "HelpCard.h"

#include <foundation/AnimationView.h>

namespace help {

namespace {

// Loads its animation during its own setup and does not start it, as makeAnimationView promises
// its caller a demo not yet running.
class AutoHelpAnimationView final : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override {
        installAnimationView();
        HelpCard::loadAnimation(*this, "Cutout/magic_auto_smooth", "auto");
    }
};

} // namespace

std::string_view AutoHelpView::descriptionKey() const {
    return "auto_help_desc";
}

std::shared_ptr<foundation::AnimationView> AutoHelpView::makeAnimationView(const gfx::Rect& frame) const {
    return ui::make<AutoHelpAnimationView>(frame);
}

} // namespace help
