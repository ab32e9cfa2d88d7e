/*
 * Loads the looping cartoon animation, fitted whole inside the view, and starts it as part of view
 * setup.
 */
#include <help/CartoonLoadingView.h>

#include "BundleAnimation.h"

namespace help {

void CartoonLoadingView::setupUI() {
    installAnimationView();
    setBundleAnimation(*animationView(), "Loading", "cartoon_loading", ui::ContentMode::ScaleAspectFit,
                       media::AnimationView::LoopMode::Loop);
    play();
}

} // namespace help
