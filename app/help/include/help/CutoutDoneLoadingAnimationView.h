#pragma once

#include <foundation/AnimationView.h>

namespace help {

// The looping spinner of the full-screen wait while a cut-out is finished; lives in CutoutDoneLoadingView.
class CutoutDoneLoadingAnimationView : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override;
};

} // namespace help
