/*
 * Supplies the magic tool's description key and its demo animation view.
 */
#include <help/MagicHelpView.h>

#include "HelpCard.h"

#include <foundation/AnimationView.h>

namespace help {

namespace {

class MagicHelpAnimationView final : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override {
        installAnimationView();
        // The folder name covers several tools, so the file name picks the magic animation; it is
        // loaded but not started here.
        HelpCard::loadAnimation(*this, "Cutout/magic_auto_smooth", "magic");
    }
};

} // namespace

std::string_view MagicHelpView::descriptionKey() const {
    return "magic_help_desc";
}

std::shared_ptr<foundation::AnimationView> MagicHelpView::makeAnimationView(const gfx::Rect& frame) const {
    return ui::make<MagicHelpAnimationView>(frame);
}

} // namespace help
