/*
 * Loads the looping two-ball animation, scaled to fill the view, and starts it during view setup.
 */
#include <help/DoubleBallLoadingView.h>

#include "BundleAnimation.h"

namespace help {

void DoubleBallLoadingView::setupUI() {
    installAnimationView();
    setBundleAnimation(*animationView(), "Loading", "double_ball_loading", ui::ContentMode::ScaleAspectFill,
                       media::AnimationView::LoopMode::Loop);
    play();
}

} // namespace help
