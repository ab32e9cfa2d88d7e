/*
 * Loads the general looping loading animation, scaled to fill the view, and starts it during
 * setup.
 */
#include <help/LoadingAnimationView.h>

#include "BundleAnimation.h"

namespace help {

void LoadingAnimationView::setupUI() {
    installAnimationView();
    setBundleAnimation(*animationView(), "Loading", "loading", ui::ContentMode::ScaleAspectFill,
                       media::AnimationView::LoopMode::Loop);
    play();
}

} // namespace help
