#pragma once

#include <foundation/AnimationView.h>

namespace help {

// A looping spinner; plays from creation.
class LoadingAnimationView : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override;
};

} // namespace help
