/*
 * Runs a screen in a headless window: a test presents a controller, sends taps through the host
 * and reads pixels from snapshots. Queued work runs on the main run loop, which the destructor
 * drains once more.
 */
#include <testkit/ScreenTest.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>
#include <gfx/Rect.h>

#include <ui/View.h>
#include <ui/ViewController.h>

#include <stdexcept>

namespace testkit {

ScreenTest::ScreenTest(gfx::Size size, double scale)
    : m_host(std::make_unique<host::HeadlessHost>(size, scale)) {}

ScreenTest::~ScreenTest() {
    // Work the screens left on the main queue runs while the window still exists.
    core::RunLoop::main().drainMain();
}

void ScreenTest::present(std::shared_ptr<ui::ViewController> controller) {
    window().setRootViewController(std::move(controller));
    m_host->runTurns(2);
}

bool ScreenTest::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    return core::RunLoop::main().runUntil(condition, timeoutSeconds);
}

void ScreenTest::tap(const ui::View& view, int taps) {
    // Without a window there is no position to tap at.
    if (!view.window())
        throw std::logic_error("tap: the view is not in a window");
    m_host->tap(centerOf(view), taps);
}

gfx::Point ScreenTest::centerOf(const ui::View& view) {
    // With no target view the point is in window coordinates: a 100 by 100 view at (20, 40) of the
    // window gives (70, 90).
    return view.convert(view.bounds().center(), nullptr);
}

// Asks for a snapshot on each call; to probe many points of one picture, keep a snapshot and use
// the free functions.
Pixel ScreenTest::pixelAt(gfx::Point point) {
    return testkit::pixelAt(*snapshot(), point.x, point.y);
}

::testing::AssertionResult ScreenTest::pixelNear(gfx::Point point, Pixel want, int tolerance) {
    return testkit::pixelNear(*snapshot(), point.x, point.y, want, tolerance);
}

} // namespace testkit
