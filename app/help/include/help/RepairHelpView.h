#pragma once

#include <help/SingleCardHelpView.h>

namespace help {

// How the repair brush paints the subject back. Main thread only.
class RepairHelpView : public SingleCardHelpView {
public:
    using SingleCardHelpView::SingleCardHelpView;

protected:
    std::string_view descriptionKey() const override;
    std::shared_ptr<foundation::AnimationView> makeAnimationView(const gfx::Rect& frame) const override;
};

} // namespace help
