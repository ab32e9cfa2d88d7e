/*
 * Plays a cover package by giving an avatar animation the package's "images" folder and starting
 * it. Each override runs the base class's step first, then its own on the player.
 */
#include <home/CoreNetworkAnimationView.h>

#include <avatar/AvatarAnimation.h>

namespace home {

void CoreNetworkAnimationView::initialize() {
    NetworkAnimationView::initialize();
    m_animationView = ui::make<avatar::AvatarAnimation>();
    m_animationView->setContentMode(ui::ContentMode::ScaleAspectFill);
    addSubview(m_animationView);
}

void CoreNetworkAnimationView::layoutSubviews() {
    NetworkAnimationView::layoutSubviews();
    m_animationView->setFrame(bounds());
}

void CoreNetworkAnimationView::hideAnimation() {
    NetworkAnimationView::hideAnimation();
    m_animationView->stopAnimation();
}

void CoreNetworkAnimationView::showAnimation(const std::filesystem::path& folder) {
    NetworkAnimationView::showAnimation(folder);
    // Set before the start, so startAnimation() already runs with this cover's path in place.
    m_animationView->imagesURL = folder / "images";
    m_animationView->startAnimation();
}

} // namespace home
