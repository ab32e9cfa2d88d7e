#pragma once

#include <help/SingleCardHelpView.h>

namespace help {

// How smoothing softens the cut-out's edge. Main thread only.
class SmoothHelpView : public SingleCardHelpView {
public:
    using SingleCardHelpView::SingleCardHelpView;

protected:
    std::string_view descriptionKey() const override;
    std::shared_ptr<foundation::AnimationView> makeAnimationView(const gfx::Rect& frame) const override;
};

} // namespace help
