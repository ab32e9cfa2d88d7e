#pragma once

#include <ui/View.h>

#include <core/NotificationCenter.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace media {
class LoopingVideoView;
}
namespace ui {
class Layer;
}

namespace help {

// The place of a looping video. Its owner sets up the player: the platform's looping-video view, which
// loops its item by itself (so it is the looper too) and shows it in its layer. The view pauses the
// player while the app is inactive and plays it again on return, and keeps the player's layer the size
// of its bounds. Everything is empty at creation. Main thread only.
class VideoAnimationView : public ui::View {
public:
    using ui::View::View;

    std::optional<std::string> videoName;
    std::optional<std::string> videoPath;
    // The video file the player loops.
    std::optional<std::filesystem::path> playerItem;
    std::shared_ptr<media::LoopingVideoView> player;
    std::shared_ptr<media::LoopingVideoView> playerLooper;
    std::shared_ptr<ui::Layer> playerLayer;

    // Observers of the app becoming active and going inactive; each acts only when there is a player.
    void animationWillEnterForeground();
    void animationDidEnterBackground();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    core::NotificationCenter::Token m_activeToken;
    core::NotificationCenter::Token m_resignToken;
};

} // namespace help
