#pragma once

#include <foundation/AnimationView.h>

namespace help {

// The veil over a picture while the AI cut-out runs. It stays still at creation: its owner starts it
// (through animationView(), or by showing it) and calls finish() when the result has arrived.
class AiLoadingAnimationView : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

    // Replaces the loading animation with the closing one and plays that once. `completion` runs once:
    // with true at its end, with false when it is interrupted (the view hidden meanwhile, for one).
    void finish(media::AnimationView::Completion completion);

protected:
    void setupUI() override;
};

} // namespace help
