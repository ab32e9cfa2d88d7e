#include <help/VideoAnimationView.h>

#include <media/LoopingVideoView.h>

#include <ui/Application.h>
#include <ui/Layer.h>

namespace help {

void VideoAnimationView::initialize() {
    View::initialize();
    std::weak_ptr<VideoAnimationView> weak = weakAs<VideoAnimationView>();
    auto& center = core::NotificationCenter::defaultCenter();
    m_activeToken =
        center.addObserver(ui::Application::didBecomeActiveNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock())
                self->animationWillEnterForeground();
        });
    m_resignToken =
        center.addObserver(ui::Application::willResignActiveNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock())
                self->animationDidEnterBackground();
        });
}

void VideoAnimationView::animationWillEnterForeground() {
    if (player)
        player->play();
}

void VideoAnimationView::animationDidEnterBackground() {
    if (player)
        player->pause();
}

void VideoAnimationView::layoutSubviews() {
    View::layoutSubviews();
    if (playerLayer)
        playerLayer->setFrame(bounds());
}

} // namespace help
