/*
 * Draws a download bar that advances by a timer rather than by measured progress. The timer starts
 * in initialize, and each tick adds one hundredth. Past holdProgress the bar rests with its timer
 * stopped until setMaxProgress receives 1 or more; the time spent resting is then added as if the
 * ticks had gone on. Reaching full hides the view and runs the completion, while halt ends the run
 * without it.
 */
#include <materials/Template/DownloadProgressView.h>

#include <foundation/ColorUtilities.h>

#include <core/RunLoop.h>
#include <core/Timer.h>
#include <ui/Layer.h>
#include <ui/Transaction.h>

#include <cmath>

namespace materials {

DownloadProgressView::~DownloadProgressView() {
    if (m_timer)
        m_timer->invalidate();
}

void DownloadProgressView::initialize() {
    View::initialize();
    m_progressLayer = ui::make<ui::Layer>();
    m_progressLayer->setBackgroundColor(
        foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle));
    layer()->addSublayer(m_progressLayer);
    setHidden(true);
    setBackgroundColor(gfx::Color::rgb(0.92, 0.92, 0.92));

    startTimer();
}

void DownloadProgressView::startTimer() {
    // The timer's callback holds the view weakly, so the timer does not keep it alive. The lock
    // inside does keep it alive for the length of one tick, even when the completion releases the
    // view's owner.
    std::weak_ptr<DownloadProgressView> weak = weakAs<DownloadProgressView>();
    m_timer = core::Timer::scheduled(tickInterval, true, [weak](core::Timer&) {
        if (auto self = weak.lock())
            self->tick();
    });
}

void DownloadProgressView::tick() {
    ++m_ticks;
    const double progress = timerProgress();
    const bool holds = progress > holdProgress && m_maxProgress < 1;
    setProgress(holds ? holdProgress : progress);
    if (holds && m_timer) {
        m_timer->invalidate();
        m_timer.reset();
        m_resting = true;
        m_restingSince = core::RunLoop::main().now();
    }
}

int DownloadProgressView::restingTicks() const {
    if (!m_resting)
        return 0;
    // The small addend keeps a quotient such as 2.9999999999, which rounding can leave just below
    // a whole number, from losing a tick.
    return int(std::floor((core::RunLoop::main().now() - m_restingSince) / tickInterval + 1e-9));
}

// 40 counted ticks and 5 rested ones give 0.45. The value is not capped and can exceed 1 after a
// long rest.
double DownloadProgressView::timerProgress() const {
    return (m_ticks + restingTicks()) * 0.01;
}

void DownloadProgressView::setMaxProgress(double progress) {
    m_maxProgress = progress;
    if (progress >= 1)
        resume();
}

void DownloadProgressView::resume() {
    if (!m_resting || m_halted)
        return;
    // The rested ticks are added before m_resting is cleared, since restingTicks returns 0
    // afterwards. After 91 ticks and a rest worth 20, the count is 111 and the next tick completes
    // the bar.
    m_ticks += restingTicks();
    m_resting = false;
    startTimer();
}

void DownloadProgressView::setProgress(double fraction) {
    setHidden(fraction >= 1);
    ui::Transaction::withoutActions([&] {
        const auto size = bounds().size;
        m_progressLayer->setFrame({0, 0, size.width * fraction, size.height});
    });
    if (fraction >= 1 && m_completion) {
        if (m_timer) {
            m_timer->invalidate();
            m_timer.reset();
        }
        // Once only: the completion may free the view's owner.
        auto completion = std::move(m_completion);
        m_completion = nullptr;
        completion();
    }
}

// Dropping the completion means it cannot fire after a halt, and m_halted makes a later resume do
// nothing.
void DownloadProgressView::halt() {
    m_halted = true;
    m_resting = false;
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    m_completion = nullptr;
    setHidden(true);
}

void DownloadProgressView::layoutSubviews() {
    View::layoutSubviews();
    const auto size = bounds().size;
    m_progressLayer->setFrame({0, 0, size.width * timerProgress(), size.height});
}

} // namespace materials
