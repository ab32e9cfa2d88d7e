#pragma once

#include <testkit/Patience.h>
#include <testkit/Pixels.h>

#include <host/HeadlessHost.h>

#include <gfx/Image.h>
#include <gfx/Point.h>
#include <gfx/Size.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace ui {
class View;
class ViewController;
} // namespace ui

namespace testkit {

// Base fixture for screens: a headless phone-sized window (390×844 points at scale 3 unless the
// subclass passes another size to the constructor) on a manual clock, with the host's finger and key
// helpers, snapshots and pixel probes. Nothing sleeps: time moves by advance(), and work from other
// threads is waited for with runUntil().
class ScreenTest : public ::testing::Test {
protected:
    explicit ScreenTest(gfx::Size size = {390, 844}, double scale = 3.0);
    ~ScreenTest() override;

    host::HeadlessHost& host() { return *m_host; }
    ui::Window& window() { return m_host->window(); }
    core::ManualClock& clock() { return m_host->clock(); }

    // Makes `controller` the window's root and lets it appear (layout and a frame).
    void present(std::shared_ptr<ui::ViewController> controller);
    // Moves the clock by `seconds`, then runs a turn.
    void advance(double seconds) { m_host->advance(seconds); }
    // Lets running animations and transitions end (a second of clock time).
    void settle() { m_host->advance(1); }
    void runTurns(int turns = 1) { m_host->runTurns(turns); }
    // Runs turns (sleeping while idle) until `condition` holds or `timeoutSeconds` of real time passed (a
    // hang); for work that arrives from other threads. The clock does not move meanwhile.
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = kPatienceSeconds);

    // Fingers, in window coordinates (see host::HeadlessHost).
    void tap(gfx::Point point, int taps = 1) { m_host->tap(point, taps); }
    // A tap at the centre of `view`, which must be in the window.
    void tap(const ui::View& view, int taps = 1);
    void drag(gfx::Point from, gfx::Point to, int steps = 10, double duration = 0.25) {
        m_host->drag(from, to, steps, duration);
    }
    void pinch(gfx::Point center, double scale, int steps = 10, double duration = 0.25) {
        m_host->pinch(center, scale, steps, duration);
    }
    void rotate(gfx::Point center, double angle, int steps = 10, double duration = 0.25) {
        m_host->rotate(center, angle, steps, duration);
    }
    void type(std::string_view text) { m_host->type(text); }

    // Where `view`'s centre is in the window.
    static gfx::Point centerOf(const ui::View& view);

    // The window as it looks now.
    std::shared_ptr<gfx::Image> snapshot() { return m_host->snapshot(); }
    // The same written as a PNG file; false when it cannot be written.
    bool snapshot(const std::filesystem::path& file) { return m_host->snapshot(file); }
    // The pixel under a window point, from a fresh snapshot.
    Pixel pixelAt(gfx::Point point);
    ::testing::AssertionResult pixelNear(gfx::Point point, Pixel want, int tolerance = 8);
    // The same probes on a given image (testkit's, which the members above would hide).
    static Pixel pixelAt(const gfx::Image& image, double x, double y) {
        return testkit::pixelAt(image, x, y);
    }
    static ::testing::AssertionResult pixelNear(const gfx::Image& image, double x, double y, Pixel want,
                                                int tolerance = 8) {
        return testkit::pixelNear(image, x, y, want, tolerance);
    }

private:
    std::unique_ptr<host::HeadlessHost> m_host;
};

} // namespace testkit
