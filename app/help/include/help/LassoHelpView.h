#pragma once

#include <help/SingleCardHelpView.h>

namespace help {

// How the lasso cuts along a drawn loop. Main thread only.
class LassoHelpView : public SingleCardHelpView {
public:
    using SingleCardHelpView::SingleCardHelpView;

protected:
    std::string_view descriptionKey() const override;
    std::shared_ptr<foundation::AnimationView> makeAnimationView(const gfx::Rect& frame) const override;
};

} // namespace help
