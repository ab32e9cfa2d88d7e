#include <help/SortHelpView.h>

#include "HelpCard.h"

#include <foundation/AnimationView.h>

namespace help {

namespace {

class SortHelpAnimationView final : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override {
        installAnimationView();
        HelpCard::loadAnimation(*this, "Edit/Sort", "sort");
    }
};

} // namespace

std::string_view SortHelpView::descriptionKey() const {
    return "repair_layer_desc";
}

std::shared_ptr<foundation::AnimationView> SortHelpView::makeAnimationView(const gfx::Rect& frame) const {
    return ui::make<SortHelpAnimationView>(frame);
}

} // namespace help
