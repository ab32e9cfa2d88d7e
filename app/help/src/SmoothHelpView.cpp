#include <help/SmoothHelpView.h>

#include "HelpCard.h"

#include <foundation/AnimationView.h>

namespace help {

namespace {

class SmoothHelpAnimationView final : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override {
        installAnimationView();
        HelpCard::loadAnimation(*this, "Cutout/magic_auto_smooth", "smooth");
    }
};

} // namespace

std::string_view SmoothHelpView::descriptionKey() const {
    return "smooth_help_desc";
}

std::shared_ptr<foundation::AnimationView> SmoothHelpView::makeAnimationView(const gfx::Rect& frame) const {
    return ui::make<SmoothHelpAnimationView>(frame);
}

} // namespace help
