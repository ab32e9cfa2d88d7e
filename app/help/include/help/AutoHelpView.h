#pragma once

#include <help/SingleCardHelpView.h>

namespace help {

// How the auto tool removes a region of one colour. Main thread only.
class AutoHelpView : public SingleCardHelpView {
public:
    using SingleCardHelpView::SingleCardHelpView;

protected:
    std::string_view descriptionKey() const override;
    std::shared_ptr<foundation::AnimationView> makeAnimationView(const gfx::Rect& frame) const override;
};

} // namespace help
