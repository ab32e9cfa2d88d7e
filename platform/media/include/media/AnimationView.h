#pragma once

#include <media/Forward.h>

#include <ui/View.h>

#include <core/NotificationCenter.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {
class DisplayLink;
}

namespace media {

// Shows an AnimationPlayer's frame for the run loop's clock in its layer's contents, placed by the
// view's content mode (aspect fit and aspect fill are the usual ones). Playing runs a range of the
// animation (all of it by default) once or in a loop; the completion of a play receives true when the
// range ran to its end and false when the play was interrupted: stopped, replaced by another play or
// animation, ended by hiding the view, or paused by the app going inactive without restore. Main
// thread only.
class AnimationView : public ui::View {
public:
    enum class LoopMode { PlayOnce, Loop };
    // What happens to a play while the app is inactive: it ends where it is (Pause, the completion gets
    // false), or it waits and continues from the same point on return (PauseAndRestore).
    enum class BackgroundBehavior { Pause, PauseAndRestore };
    using Completion = std::function<void(bool finished)>;

    using ui::View::View;
    ~AnimationView() override;

    const std::shared_ptr<AnimationPlayer>& animation() const { return m_animation; }
    // Replaces the animation (null: shows nothing). A play under way ends (completion false); the view
    // shows the new animation's first frame.
    void setAnimation(std::shared_ptr<AnimationPlayer> animation);
    // Replaces the images of the animation's image assets (see AnimationImageProvider); also applied to
    // animations set later. Null goes back to the animation's own images.
    void setImageProvider(std::shared_ptr<const AnimationImageProvider> provider);
    const std::shared_ptr<const AnimationImageProvider>& imageProvider() const { return m_imageProvider; }

    LoopMode loopMode() const { return m_loopMode; }
    // Takes effect at the next play.
    void setLoopMode(LoopMode mode) { m_loopMode = mode; }
    BackgroundBehavior backgroundBehavior() const { return m_backgroundBehavior; }
    void setBackgroundBehavior(BackgroundBehavior behavior) { m_backgroundBehavior = behavior; }

    // Plays the whole animation from the current position (from the start when stopped or finished),
    // with the loop mode. Without an animation the completion gets false at once.
    void play(Completion completion = {});
    // Plays from one progress (0 start, 1 end) to another with `mode`; backwards when to < from.
    void play(double fromProgress, double toProgress, LoopMode mode, Completion completion = {});
    // Holds the current frame; resume() continues the same play, its completion still pending.
    void pause();
    void resume();
    // Ends the play (completion false) and goes back to the first frame.
    void stop();

    // Off (the default): each frame is drawn at the size it shows at on screen. On: at the animation's
    // canvas size, one pixel per unit, and stretched over the view by the layer; far cheaper for a
    // simple flat animation shown large, at the cost of soft edges.
    bool drawsAtCanvasSize() const { return m_drawsAtCanvasSize; }
    void setDrawsAtCanvasSize(bool drawsAtCanvasSize);

    bool isAnimationPlaying() const { return m_playing && !m_paused; }
    // True while frames are being drawn: a play is running and the view is in a window. A play goes on
    // by the clock while the view is out of its window, without drawing.
    bool isDrawingFrames() const { return m_displayLink != nullptr; }
    // 0 ... 1 through the animation.
    double currentProgress() const;
    // The frame index last shown (from the animation's start); -1 when none. A frame drawn in the worker
    // is shown once it is there; until then the one before stays.
    int displayedFrame() const { return m_displayedFrame; }

protected:
    void initialize() override;
    void layoutSubviews() override;
    void didSetHidden(bool hidden) override;
    void didMoveToWindow() override;

private:
    struct Play {
        double from{0};
        double to{1};
        LoopMode mode{LoopMode::Loop};
        double startTime{0};
        Completion completion;
    };

    void startPlay(double from, double to, LoopMode mode, Completion completion);
    void playNothing(Completion completion);
    void endPlay(bool finished);
    void finishPlay();
    void scheduleEnd();
    void cancelScheduledEnd();
    void startDisplayLink();
    void stopDisplayLink();
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    double progressAt(double time) const;
    void showProgress(double progress);
    void redraw(bool force);
    // Makes `animation` the one drawn, and follows the frames the worker draws for it.
    void showAnimation(std::shared_ptr<AnimationPlayer> animation);

    std::shared_ptr<AnimationPlayer> m_animation;
    std::shared_ptr<AnimationPlayer> m_sourceAnimation;
    std::shared_ptr<const AnimationImageProvider> m_imageProvider;
    LoopMode m_loopMode{LoopMode::Loop};
    BackgroundBehavior m_backgroundBehavior{BackgroundBehavior::Pause};

    Play m_play;
    bool m_playing{false};
    bool m_paused{false};
    bool m_pausedByApplication{false};
    double m_pausedElapsed{0};
    double m_progress{0};
    std::uint64_t m_endId{0};
    std::shared_ptr<ui::DisplayLink> m_displayLink;
    std::uint64_t m_frameObserver{0};
    // The animation's frame observer (AnimationPlayer::addFrameObserver).
    std::uint64_t m_frameToken{0};
    core::NotificationCenter::Token m_resignToken;
    core::NotificationCenter::Token m_activeToken;

    bool m_drawsAtCanvasSize{false};
    int m_displayedFrame{-1};
    int m_displayedWidth{0};
    int m_displayedHeight{0};
};

} // namespace media
