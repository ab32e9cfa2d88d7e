/*
 * Loads the looping save animation, scaled to fill the view even if its edges are cropped, and
 * starts it.
 */
#include <help/CutoutDoneLoadingAnimationView.h>

#include "BundleAnimation.h"

namespace help {

void CutoutDoneLoadingAnimationView::setupUI() {
    installAnimationView();
    setBundleAnimation(*animationView(), "Cutout/save", "loading", ui::ContentMode::ScaleAspectFill,
                       media::AnimationView::LoopMode::Loop);
    play();
}

} // namespace help
