#pragma once

#include <ui/View.h>

#include <functional>
#include <memory>

namespace core {
class Timer;
}
namespace ui {
class Layer;
}

namespace materials {

// The thin bar under a template's cover while its materials download. It does not follow the bytes: it
// creeps by 1 % every 0.015 s from the moment it is made, holds at 90 % until the owner reports that
// everything has arrived (maxProgress 1), then runs to the end, hides itself and calls `completion` once.
// Created hidden; shown from the first tick. Main thread.
class DownloadProgressView : public ui::View {
public:
    using ui::View::View;
    ~DownloadProgressView() override;

    static constexpr double tickInterval = 0.015;
    static constexpr double holdProgress = 0.9;

    // The owner's real progress; only 1 or more changes the bar.
    double maxProgress() const { return m_maxProgress; }
    void setMaxProgress(double progress);
    // The number of downloads the owner counts for its progress figure; the bar does not read it.
    int step() const { return m_step; }
    void setStep(int step) { m_step = step; }
    // Called once, when the bar finishes. A bar that reached the end before it had one hides and goes on
    // ticking until it is set; the owner may also call it itself once timerProgress() is 1 or more.
    void setCompletion(std::function<void()> completion) { m_completion = std::move(completion); }
    bool hasCompletion() const { return static_cast<bool>(m_completion); }
    // The creeping value, 0.01 per tick, without limit.
    double timerProgress() const;
    const std::shared_ptr<ui::Layer>& progressLayer() const { return m_progressLayer; }
    // Draws the bar at `fraction` of its width; at 1 or more it hides and finishes.
    void setProgress(double fraction);
    // For a download that failed: the bar could never finish, so it stops creeping and hides for good,
    // and its completion is dropped.
    void halt();
    bool isHalted() const { return m_halted; }

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void tick();
    void startTimer();
    // While the bar holds, nothing on it changes until the owner reports the end: the timer rests, and
    // the ticks it would have counted are made up from the clock.
    int restingTicks() const;
    void resume();

    double m_maxProgress{0};
    int m_step{1};
    std::function<void()> m_completion;
    // Whole ticks, so that 90 ticks are exactly 0.9.
    int m_ticks{0};
    bool m_halted{false};
    bool m_resting{false};
    double m_restingSince{0};
    std::shared_ptr<core::Timer> m_timer;
    std::shared_ptr<ui::Layer> m_progressLayer;
};

} // namespace materials
