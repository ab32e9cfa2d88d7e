#pragma once

#include <foundation/AnimationView.h>

namespace help {

// A looping pulse for waits on avatar and placement screens; plays from creation.
class AvatarLoadingAnimation : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override;
};

} // namespace help
