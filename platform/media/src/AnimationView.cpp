#include <media/AnimationView.h>

#include <media/AnimationPlayer.h>

#include <core/RunLoop.h>
#include <gfx/Image.h>
#include <ui/Application.h>
#include <ui/DisplayLink.h>
#include <ui/Layer.h>
#include <ui/Window.h>

#include <algorithm>
#include <cmath>

namespace media {

namespace {

// Clock readings add up in floating point: an end due "at 1 s" must not miss by a rounding error.
constexpr double timeTolerance = 1e-9;
constexpr int maxPixelSide = 4096;
constexpr int kMaxFramesPerSecond = 60;

} // namespace

AnimationView::~AnimationView() {
    cancelScheduledEnd();
    stopDisplayLink();
    if (m_animation)
        m_animation->removeFrameObserver(m_frameToken);
}

void AnimationView::initialize() {
    View::initialize();
    std::weak_ptr<AnimationView> weak = weakAs<AnimationView>();
    auto& center = core::NotificationCenter::defaultCenter();
    m_resignToken =
        center.addObserver(ui::Application::willResignActiveNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock())
                self->applicationWillResignActive();
        });
    m_activeToken =
        center.addObserver(ui::Application::didBecomeActiveNotification, [weak](const core::Notification&) {
            if (auto self = weak.lock())
                self->applicationDidBecomeActive();
        });
}

void AnimationView::setAnimation(std::shared_ptr<AnimationPlayer> animation) {
    endPlay(false);
    m_sourceAnimation = std::move(animation);
    showAnimation(m_sourceAnimation && m_imageProvider ? m_sourceAnimation->withImageProvider(m_imageProvider)
                                                       : m_sourceAnimation);
    m_progress = 0;
    redraw(true);
}

void AnimationView::setImageProvider(std::shared_ptr<const AnimationImageProvider> provider) {
    m_imageProvider = std::move(provider);
    if (!m_sourceAnimation)
        return;
    auto animation =
        m_imageProvider ? m_sourceAnimation->withImageProvider(m_imageProvider) : m_sourceAnimation;
    if (!animation)
        return;
    // The images change, the timing does not: a play goes on.
    showAnimation(std::move(animation));
    redraw(true);
}

void AnimationView::showAnimation(std::shared_ptr<AnimationPlayer> animation) {
    if (m_animation)
        m_animation->removeFrameObserver(m_frameToken);
    m_frameToken = 0;
    m_animation = std::move(animation);
    if (!m_animation || !m_animation->drawsInWorker())
        return;
    // A frame drawn in the worker comes after it was asked for: it is shown when it is there.
    std::weak_ptr<AnimationView> weak = weakAs<AnimationView>();
    m_frameToken = m_animation->addFrameObserver([weak] {
        if (auto self = weak.lock())
            self->redraw(false);
    });
}

void AnimationView::play(Completion completion) {
    if (!m_animation) {
        playNothing(std::move(completion));
        return;
    }
    double from = m_playing ? progressAt(core::RunLoop::main().now()) : m_progress;
    if (from >= 1)
        from = 0;
    // The whole animation, entered at the current point: a loop then goes on from the start.
    startPlay(0, 1, m_loopMode, std::move(completion));
    m_play.startTime -= from * m_animation->duration();
    scheduleEnd();
    redraw(false);
}

void AnimationView::play(double fromProgress, double toProgress, LoopMode mode, Completion completion) {
    if (!m_animation) {
        playNothing(std::move(completion));
        return;
    }
    startPlay(std::clamp(fromProgress, 0.0, 1.0), std::clamp(toProgress, 0.0, 1.0), mode,
              std::move(completion));
    scheduleEnd();
    redraw(false);
}

void AnimationView::playNothing(Completion completion) {
    // Without an animation there is nothing to run to its end: the caller hears so at once, rather than
    // waiting for ever.
    endPlay(false);
    if (completion)
        completion(false);
}

void AnimationView::startPlay(double from, double to, LoopMode mode, Completion completion) {
    endPlay(false);
    m_play = {from, to, mode, core::RunLoop::main().now(), std::move(completion)};
    m_playing = true;
    m_paused = false;
    m_pausedByApplication = false;
    startDisplayLink();
}

void AnimationView::pause() {
    if (!m_playing || m_paused)
        return;
    double now = core::RunLoop::main().now();
    m_progress = progressAt(now);
    m_pausedElapsed = now - m_play.startTime;
    m_paused = true;
    cancelScheduledEnd();
    stopDisplayLink();
    redraw(false);
}

void AnimationView::resume() {
    if (!m_playing || !m_paused)
        return;
    m_play.startTime = core::RunLoop::main().now() - m_pausedElapsed;
    m_paused = false;
    m_pausedByApplication = false;
    scheduleEnd();
    startDisplayLink();
    redraw(false);
}

void AnimationView::stop() {
    endPlay(false);
    m_progress = 0;
    redraw(false);
}

double AnimationView::currentProgress() const {
    if (m_playing && !m_paused)
        return progressAt(core::RunLoop::main().now());
    return m_progress;
}

void AnimationView::endPlay(bool finished) {
    if (!m_playing)
        return;
    if (!m_paused)
        m_progress = finished ? m_play.to : progressAt(core::RunLoop::main().now());
    m_playing = false;
    m_paused = false;
    m_pausedByApplication = false;
    cancelScheduledEnd();
    stopDisplayLink();
    // Taken first: the completion may start the next play.
    auto completion = std::move(m_play.completion);
    m_play.completion = nullptr;
    if (completion)
        completion(finished);
}

void AnimationView::finishPlay() {
    m_endId = 0;
    auto keepAlive = sharedAs<AnimationView>();
    m_progress = m_play.to;
    redraw(false);
    endPlay(true);
}

void AnimationView::scheduleEnd() {
    cancelScheduledEnd();
    if (!m_playing || m_paused || m_play.mode != LoopMode::PlayOnce)
        return;
    double length = m_animation ? std::fabs(m_play.to - m_play.from) * m_animation->duration() : 0;
    std::weak_ptr<AnimationView> weak = weakAs<AnimationView>();
    m_endId = core::RunLoop::main().schedule(m_play.startTime + length - timeTolerance, [weak] {
        if (auto self = weak.lock())
            self->finishPlay();
    });
}

void AnimationView::cancelScheduledEnd() {
    if (m_endId != 0)
        core::RunLoop::main().cancelScheduled(m_endId);
    m_endId = 0;
}

void AnimationView::startDisplayLink() {
    // Off screen nothing is drawn: the play goes on by the clock and shows where it is on return.
    if (m_displayLink || !m_animation || !window())
        return;
    std::weak_ptr<AnimationView> weak = weakAs<AnimationView>();
    // The link keeps the run loop turning once per frame of the animation (at most once per screen
    // frame); the frame itself is chosen in the layout phase of each turn, so what is drawn matches the
    // clock of that turn.
    const int framesPerSecond = std::clamp(int(std::ceil(m_animation->frameRate())), 1, kMaxFramesPerSecond);
    m_displayLink = ui::DisplayLink::create([](ui::DisplayLink&) {}, framesPerSecond);
    m_frameObserver = core::RunLoop::main().addObserver(core::TurnPhase::Layout, [weak] {
        if (auto self = weak.lock())
            self->redraw(false);
    });
}

void AnimationView::stopDisplayLink() {
    if (m_displayLink)
        m_displayLink->invalidate();
    m_displayLink.reset();
    if (m_frameObserver != 0)
        core::RunLoop::main().removeObserver(m_frameObserver);
    m_frameObserver = 0;
}

void AnimationView::applicationWillResignActive() {
    if (!m_playing || m_paused)
        return;
    if (m_backgroundBehavior == BackgroundBehavior::PauseAndRestore) {
        pause();
        m_pausedByApplication = true;
    } else {
        endPlay(false);
        redraw(false);
    }
}

void AnimationView::applicationDidBecomeActive() {
    if (m_pausedByApplication)
        resume();
}

double AnimationView::progressAt(double time) const {
    double span = m_play.to - m_play.from;
    double length = m_animation ? std::fabs(span) * m_animation->duration() : 0;
    if (length <= 0)
        return m_play.to;
    double elapsed = std::max(0.0, time - m_play.startTime);
    double fraction =
        m_play.mode == LoopMode::Loop ? std::fmod(elapsed, length) / length : std::min(elapsed / length, 1.0);
    return m_play.from + span * fraction;
}

void AnimationView::layoutSubviews() {
    View::layoutSubviews();
    redraw(false);
}

void AnimationView::didSetHidden(bool hidden) {
    View::didSetHidden(hidden);
    // A hidden animation costs nothing: its play ends.
    if (hidden && m_playing)
        stop();
}

void AnimationView::didMoveToWindow() {
    View::didMoveToWindow();
    if (!window())
        stopDisplayLink();
    else if (m_playing && !m_paused)
        startDisplayLink();
    redraw(true);
}

void AnimationView::setDrawsAtCanvasSize(bool drawsAtCanvasSize) {
    if (m_drawsAtCanvasSize == drawsAtCanvasSize)
        return;
    m_drawsAtCanvasSize = drawsAtCanvasSize;
    redraw(true);
}

void AnimationView::redraw(bool force) {
    if (!m_animation) {
        if (layer()->contents())
            layer()->setContents(nullptr);
        m_displayedFrame = -1;
        return;
    }
    double progress = m_playing && !m_paused ? progressAt(core::RunLoop::main().now()) : m_progress;
    int frame = m_animation->frameIndexAt(progress);

    double scale = window() ? window()->scale() : 1.0;
    gfx::Size canvas = m_animation->size();
    gfx::Size area = bounds().size;
    gfx::Size drawn = canvas;
    if (area.width > 0 && area.height > 0) {
        double fit = std::min(area.width / canvas.width, area.height / canvas.height);
        double fill = std::max(area.width / canvas.width, area.height / canvas.height);
        switch (contentMode()) {
        case ui::ContentMode::ScaleAspectFill:
            drawn = {canvas.width * fill, canvas.height * fill};
            break;
        case ui::ContentMode::ScaleToFill:
        case ui::ContentMode::ScaleAspectFit:
        case ui::ContentMode::Redraw:
            drawn = {canvas.width * fit, canvas.height * fit};
            break;
        default:
            break;
        }
    }
    if (m_drawsAtCanvasSize) {
        // One pixel per canvas unit; the layer stretches it over the view by the content mode.
        drawn = canvas;
        scale = 1;
    }
    int width = std::clamp(int(std::ceil(drawn.width * scale - 1e-6)), 0, maxPixelSide);
    int height = std::clamp(int(std::ceil(drawn.height * scale - 1e-6)), 0, maxPixelSide);
    if (!force && frame == m_displayedFrame && width == m_displayedWidth && height == m_displayedHeight)
        return;
    auto image = m_animation->drawnFrame(frame, width, height, scale);
    // A frame the worker has not drawn yet: the last one stays on screen, and this frame is shown when it
    // comes (the frame observer), or the next one at the next turn.
    if (!image && m_animation->drawsInWorker() && width > 0 && height > 0)
        return;
    m_displayedFrame = frame;
    m_displayedWidth = width;
    m_displayedHeight = height;
    layer()->setContents(std::move(image));
}

} // namespace media
