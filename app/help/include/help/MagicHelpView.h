#pragma once

#include <help/SingleCardHelpView.h>

namespace help {

// How the magic brush takes in a region of like colours. Main thread only.
class MagicHelpView : public SingleCardHelpView {
public:
    using SingleCardHelpView::SingleCardHelpView;

protected:
    std::string_view descriptionKey() const override;
    std::shared_ptr<foundation::AnimationView> makeAnimationView(const gfx::Rect& frame) const override;
};

} // namespace help
