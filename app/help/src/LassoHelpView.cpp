/*
 * Supplies the lasso help's description key and its demo animation view.
 */
#include <help/LassoHelpView.h>

#include "HelpCard.h"

#include <foundation/AnimationView.h>

namespace help {

namespace {

class LassoHelpAnimationView final : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override {
        installAnimationView();
        // This loads the looping animation without starting it, and needs the player installed on
        // the line before.
        HelpCard::loadAnimation(*this, "Cutout/lasso", "lasso");
    }
};

} // namespace

std::string_view LassoHelpView::descriptionKey() const {
    return "cutout_guid_desc";
}

std::shared_ptr<foundation::AnimationView> LassoHelpView::makeAnimationView(const gfx::Rect& frame) const {
    // The caller decides the frame; the new view just passes it on.
    return ui::make<LassoHelpAnimationView>(frame);
}

} // namespace help
