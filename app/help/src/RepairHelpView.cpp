#include <help/RepairHelpView.h>

#include "HelpCard.h"

#include <foundation/AnimationView.h>

namespace help {

namespace {

class RepairHelpAnimationView final : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override {
        installAnimationView();
        HelpCard::loadAnimation(*this, "Cutout/repair", "repair");
    }
};

} // namespace

std::string_view RepairHelpView::descriptionKey() const {
    return "repair_help_desc";
}

std::shared_ptr<foundation::AnimationView> RepairHelpView::makeAnimationView(const gfx::Rect& frame) const {
    return ui::make<RepairHelpAnimationView>(frame);
}

} // namespace help
