/*
 * Wraps a media animation player in a view, keeps it filling the bounds and ties playback to
 * visibility.
 */
#include <foundation/AnimationView.h>

namespace foundation {

void AnimationView::initialize() {
    View::initialize();
    // Created before setupUI, which adds it as a subview.
    m_animationView = ui::make<media::AnimationView>();
    setupUI();
}

void AnimationView::setupUI() {
    installAnimationView();
}

void AnimationView::installAnimationView() {
    addSubview(m_animationView);
    m_animationView->setBackgroundBehavior(media::AnimationView::BackgroundBehavior::PauseAndRestore);
    m_animationView->setFrame({0, 0, frame().size.width, frame().size.height});
}

void AnimationView::play(media::AnimationView::Completion completion) {
    m_animationView->play(std::move(completion));
}

void AnimationView::stop() {
    m_animationView->stop();
}

void AnimationView::layoutSubviews() {
    View::layoutSubviews();
    m_animationView->setFrame(bounds());
}

// Playback follows each visibility change. Showing the view starts the animation without a
// completion, so a caller that needs one has to use play itself.
void AnimationView::didSetHidden(bool hidden) {
    View::didSetHidden(hidden);
    if (hidden)
        m_animationView->stop();
    else
        m_animationView->play();
}

} // namespace foundation
