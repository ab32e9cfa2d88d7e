#include <home/VectorNetworkAnimationView.h>

#include <media/AnimationPlayer.h>
#include <media/AnimationView.h>
#include <media/FolderImageProvider.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>

#include <cmath>

namespace home {

namespace fs = std::filesystem;

using LoopMode = media::AnimationView::LoopMode;

void VectorNetworkAnimationView::initialize() {
    NetworkAnimationView::initialize();
    setupUI();
}

void VectorNetworkAnimationView::setupUI() {
    m_animationView = ui::make<media::AnimationView>();
    m_animationView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_animationView->setLoopMode(LoopMode::Loop);
    addSubview(m_animationView);
}

void VectorNetworkAnimationView::layoutSubviews() {
    NetworkAnimationView::layoutSubviews();
    m_animationView->setFrame(bounds());
}

void VectorNetworkAnimationView::stopObserving() {
    if (auto observed = m_observed.lock())
        observed->removeFrameObserver(m_refusalToken);
    m_observed.reset();
    m_refusalToken = 0;
}

VectorNetworkAnimationView::~VectorNetworkAnimationView() {
    stopObserving();
}

void VectorNetworkAnimationView::hideAnimation() {
    stopObserving();
    NetworkAnimationView::hideAnimation();
    m_animationView->stop();
    m_animationView->setAnimation(nullptr);
    m_animationView->setHidden(true);
}

void VectorNetworkAnimationView::showAnimation(const fs::path& folder) {
    NetworkAnimationView::showAnimation(folder);
    fs::path images = folder / "images";
    fs::path file = folder / "data.json";
    if (!core::FileManager::fileExists(file)) {
        hideAnimation();
        return;
    }
    stopObserving();
    m_animationView->setAnimation(nullptr);
    // Downloaded files are untrusted: one the player refuses (it logs why) counts as missing. The worker
    // draws them; a file refused once is refused again at once, so cells showing it do not try again.
    auto animation =
        media::AnimationPlayer::fromFile(file, std::make_shared<media::FolderImageProvider>(images));
    if (!animation) {
        hideAnimation();
        return;
    }
    m_animationView->setAnimation(animation);
    m_animationView->setHidden(false);
    // A cover the worker refuses while it plays hides as one that did not load.
    std::weak_ptr<VectorNetworkAnimationView> weakSelf = weakAs<VectorNetworkAnimationView>();
    m_refusalToken = animation->addFrameObserver([weakSelf, shown = std::weak_ptr(animation)] {
        auto self = weakSelf.lock();
        auto player = shown.lock();
        if (self && player && self->m_animationView->animation() == player && !player->refusal().empty())
            self->hideAnimation();
    });
    m_observed = animation;

    double duration = animation->duration();
    if (referenceTime() && duration > 0) {
        double elapsed = core::RunLoop::main().now() - *referenceTime();
        double progress = (elapsed - duration * std::floor(elapsed / duration)) / duration;
        m_animationView->setLoopMode(LoopMode::PlayOnce);
        std::weak_ptr<VectorNetworkAnimationView> weak = weakAs<VectorNetworkAnimationView>();
        m_animationView->play(progress, 1, LoopMode::PlayOnce, [weak](bool) {
            // However the first pass ends, the cover goes on looping from its start.
            auto self = weak.lock();
            if (!self)
                return;
            self->m_animationView->setLoopMode(LoopMode::Loop);
            self->m_animationView->play();
        });
        return;
    }
    m_animationView->play();
}

} // namespace home
