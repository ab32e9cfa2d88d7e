#pragma once

#include <testkit/ManualClockTest.h>

#include <ui/Window.h>

#include <core/RunLoop.h>

#include <cstdint>
#include <memory>
#include <vector>

// Base fixture: a manual clock on the main run loop, so nothing sleeps and
// time moves only when the test says.
using UiTest = testkit::ManualClockTest;

// Sends raw touches to a window at the clock's current time.
class Fingers {
public:
    explicit Fingers(ui::Window& window) : m_window(window) {}

    void down(std::int64_t id, gfx::Point p) { send(id, ui::Touch::Phase::Began, p); }
    void move(std::int64_t id, gfx::Point p) { send(id, ui::Touch::Phase::Moved, p); }
    void up(std::int64_t id, gfx::Point p) { send(id, ui::Touch::Phase::Ended, p); }
    void cancel(std::int64_t id, gfx::Point p) { send(id, ui::Touch::Phase::Cancelled, p); }
    // Several touches changing in one event.
    void send(const std::vector<ui::Window::TouchInput>& inputs) {
        m_window.sendTouches(core::RunLoop::main().now(), inputs);
    }

private:
    void send(std::int64_t id, ui::Touch::Phase phase, gfx::Point p) { send({{id, phase, p}}); }
    ui::Window& m_window;
};
