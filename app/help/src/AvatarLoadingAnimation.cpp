/*
 * Loads the avatar loading animation as an endless loop and starts it during setup, without
 * waiting for a caller.
 */
#include <help/AvatarLoadingAnimation.h>

#include "BundleAnimation.h"

namespace help {

void AvatarLoadingAnimation::setupUI() {
    installAnimationView();
    setBundleAnimation(*animationView(), "Loading", "avatar_loading", ui::ContentMode::ScaleAspectFill,
                       media::AnimationView::LoopMode::Loop);
    play();
}

} // namespace help
