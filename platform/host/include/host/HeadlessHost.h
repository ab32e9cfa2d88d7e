#pragma once

#include <ui/Window.h>

#include <core/Forward.h>

#include <gfx/Forward.h>
#include <gfx/Point.h>
#include <gfx/Size.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// A screen without a display: one key window of a given point size and
// scale, driven by a ManualClock installed on the main run loop (the previous
// clock comes back when the host goes). Touch helpers inject input the way a
// finger would, advancing the clock between steps and running the run-loop
// turn that follows each event, so recognisers, animations and layout passes
// see time pass. Main thread only; one host at a time.
class HeadlessHost {
public:
    explicit HeadlessHost(gfx::Size size = {390, 844}, double scale = 3.0);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    ui::Window& window() { return *m_window; }
    const std::shared_ptr<ui::Window>& windowPointer() const { return m_window; }
    core::ManualClock& clock() { return *m_clock; }

    // Moves the clock (firing timers and animation ends), then runs one turn
    // so that posted work, layout and display follow.
    void advance(double seconds);
    void runTurns(int turns = 1);

    // Raw multi-touch: touches that changed at the clock's now, followed by
    // one run-loop turn.
    void sendTouches(const std::vector<ui::Window::TouchInput>& touches);

    // A finger down and up at `point` (window coordinates), `taps` times.
    void tap(gfx::Point point, int taps = 1);
    // One finger from `from` to `to` in `steps` moves over `duration` seconds.
    void drag(gfx::Point from, gfx::Point to, int steps = 10, double duration = 0.25);
    // Two fingers `spacing` points apart side by side, moving together.
    void twoFingerDrag(gfx::Point from, gfx::Point to, int steps = 10, double duration = 0.25,
                       double spacing = 40);
    // Two fingers placed about `center`, spreading to `scale` times their
    // starting distance (100 points).
    void pinch(gfx::Point center, double scale, int steps = 10, double duration = 0.25);
    // Two fingers 100 points apart about `center`, turning by `angle` radians
    // (positive: clockwise on screen).
    void rotate(gfx::Point center, double angle, int steps = 10, double duration = 0.25);
    // Two fingers moving along one path: their midpoint goes from `from` to
    // `to` while their distance grows to `scale` times `spacing` and the pair
    // turns by `angle` radians (positive: clockwise on screen), all linearly
    // in `steps` moves over `duration` seconds. The pair starts `startAngle`
    // from horizontal. With `liftInterval` > 0 the fingers lift one at a
    // time (the first, then the second after the interval); otherwise together.
    struct TwoFingerMotion {
        gfx::Point from;
        gfx::Point to;
        double scale{1};
        double angle{0};
        double spacing{100};
        double startAngle{0};
        int steps{10};
        double duration{0.25};
        double liftInterval{0};
    };
    void twoFingerMotion(const TwoFingerMotion& motion);
    // Where each finger of a motion is at `progress` (0 = start, 1 = end).
    static std::pair<gfx::Point, gfx::Point> fingersAt(const TwoFingerMotion& motion, double progress);
    // One finger held still at `point` for `seconds`, then lifted.
    void longPress(gfx::Point point, double seconds);

    // Types into the first responder one character (code point) at a time,
    // a run-loop turn after each; "\n" is the Return key.
    void type(std::string_view text);
    // Backspace, `times` times; the arrow, Home and End keys.
    void deleteBackward(int times = 1);
    void pressKey(ui::KeyCommand command);
    // The simulated keyboard's height in points (the window keeps it).
    void setKeyboardHeight(double height) { m_window->setKeyboardHeight(height); }

    // Lays out and renders the window as it looks now.
    std::shared_ptr<gfx::Image> snapshot();
    // The same, written as a PNG file. False when it cannot be written.
    bool snapshot(const std::filesystem::path& file);

private:
    // Runs a two-finger gesture whose finger positions are given per step;
    // with `liftInterval` > 0 the fingers lift one after the other.
    void twoFingers(int steps, double duration,
                    const std::function<std::pair<gfx::Point, gfx::Point>(double)>& at,
                    double liftInterval = 0);
    std::int64_t nextTouchId() { return ++m_lastTouchId; }

    std::shared_ptr<core::Clock> m_previousClock;
    std::shared_ptr<core::ManualClock> m_clock;
    std::shared_ptr<ui::Window> m_window;
    std::int64_t m_lastTouchId{0};
};

} // namespace host
