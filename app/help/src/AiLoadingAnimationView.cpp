/*
 * Prepares a looping loading animation and, on finish, puts a one-shot ending into the same player
 * and plays it with the caller's completion. Setup only loads the loop and does not start it.
 */
#include <help/AiLoadingAnimationView.h>

#include "BundleAnimation.h"

namespace help {

namespace {

constexpr const char* kFolder = "Cutout/ai";

} // namespace

void AiLoadingAnimationView::setupUI() {
    installAnimationView();
    setAccessibilityHint("AI Loading Animation");
    setBundleAnimation(*animationView(), kFolder, "ai_loading", ui::ContentMode::ScaleAspectFill,
                       media::AnimationView::LoopMode::Loop);
}

void AiLoadingAnimationView::finish(media::AnimationView::Completion completion) {
    setBundleAnimation(*animationView(), kFolder, "ai_end", ui::ContentMode::ScaleAspectFill,
                       media::AnimationView::LoopMode::PlayOnce);
    play(std::move(completion));
}

} // namespace help
