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

void VectorNetworkAnimationView::hideAnimation() {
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
    m_animationView->setAnimation(nullptr);
    // Downloaded files are untrusted: one the player refuses (it logs why) counts as missing.
    auto animation =
        media::AnimationPlayer::fromFile(file, std::make_shared<media::FolderImageProvider>(images));
    if (!animation) {
        hideAnimation();
        return;
    }
    m_animationView->setAnimation(animation);
    m_animationView->setHidden(false);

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
