/*
 * Runs a ui::Window with simulated time and input: the main run loop is given a manual clock, so a
 * gesture's duration is stepped through advance() rather than waited for. Touches, text and keys
 * go to the window in small steps, and a run loop turn follows each one so that its effects can
 * run before the next. The two-finger gestures differ only in a function from progress, 0 to 1, to
 * a pair of points, which twoFingers() samples. Taking a snapshot lays out and renders the window
 * without running a turn.
 */
#include <host/HeadlessHost.h>

#include <core/Logger.h>
#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <tuple>

namespace host {

HeadlessHost::HeadlessHost(gfx::Size size, double scale)
    : m_previousClock(core::RunLoop::main().clock()), m_clock(std::make_shared<core::ManualClock>()) {
    // The clock is swapped before the window exists, so whatever its creation schedules is timed
    // on the manual clock.
    core::RunLoop::main().setClock(m_clock);
    m_window = ui::make<ui::Window>(gfx::Rect{{0, 0}, size}, scale);
    m_window->makeKeyAndVisible();
}

HeadlessHost::~HeadlessHost() {
    // The window is released first, then the main queue is drained while the manual clock is still
    // in place; only after that does the loop get its earlier clock back.
    m_window = nullptr;
    core::RunLoop::main().drainMain();
    core::RunLoop::main().setClock(m_previousClock);
}

// Time jumps once and one turn follows, so the loop never sees the moments between; in-between
// animation frames need several smaller calls.
void HeadlessHost::advance(double seconds) {
    m_clock->advance(seconds);
    runTurns(1);
}

void HeadlessHost::runTurns(int turns) {
    core::RunLoop::main().runTurns(turns);
}

void HeadlessHost::sendTouches(const std::vector<ui::Window::TouchInput>& touches) {
    m_window->sendTouches(m_clock->now(), touches);
    runTurns(1);
}

void HeadlessHost::tap(gfx::Point point, int taps) {
    for (int i = 0; i < taps; ++i) {
        // The gap separates taps but does not precede the first: two taps begin at 0 and 0.15 s
        // and end at 0.05 and 0.2 s.
        if (i > 0)
            advance(0.1);
        auto id = nextTouchId();
        sendTouches({{id, ui::Touch::Phase::Began, point}});
        advance(0.05);
        sendTouches({{id, ui::Touch::Phase::Ended, point}});
    }
}

void HeadlessHost::drag(gfx::Point from, gfx::Point to, int steps, double duration) {
    // At least one step, which also keeps the division below from being by zero.
    steps = std::max(steps, 1);
    auto id = nextTouchId();
    sendTouches({{id, ui::Touch::Phase::Began, from}});
    for (int i = 1; i <= steps; ++i) {
        advance(duration / steps);
        sendTouches({{id, ui::Touch::Phase::Moved, from + (to - from) * (double(i) / steps)}});
    }
    // No time passes after the last move, so the finger lifts without a pause.
    sendTouches({{id, ui::Touch::Phase::Ended, to}});
}

void HeadlessHost::twoFingers(int steps, double duration,
                              const std::function<std::pair<gfx::Point, gfx::Point>(double)>& at,
                              double liftInterval) {
    steps = std::max(steps, 1);
    auto first = nextTouchId();
    auto second = nextTouchId();
    auto [a, b] = at(0);
    sendTouches({{first, ui::Touch::Phase::Began, a}, {second, ui::Touch::Phase::Began, b}});
    for (int i = 1; i <= steps; ++i) {
        advance(duration / steps);
        std::tie(a, b) = at(double(i) / steps);
        sendTouches({{first, ui::Touch::Phase::Moved, a}, {second, ui::Touch::Phase::Moved, b}});
    }
    // With a positive interval the second finger rests where it is until its own lift; otherwise
    // both end in one batch.
    if (liftInterval > 0) {
        sendTouches({{first, ui::Touch::Phase::Ended, a}});
        advance(liftInterval);
        sendTouches({{second, ui::Touch::Phase::Ended, b}});
        return;
    }
    sendTouches({{first, ui::Touch::Phase::Ended, a}, {second, ui::Touch::Phase::Ended, b}});
}

std::pair<gfx::Point, gfx::Point> HeadlessHost::fingersAt(const TwoFingerMotion& motion, double t) {
    gfx::Point center = motion.from + (motion.to - motion.from) * t;
    // The spacing grows linearly from its starting value: spacing 100 and scale 2 give a half of
    // 50 at t = 0, 75 at 0.5 and 100 at 1.
    double half = motion.spacing / 2 * (1 + (motion.scale - 1) * t);
    double angle = motion.startAngle + motion.angle * t;
    gfx::Point arm = gfx::Point{std::cos(angle), std::sin(angle)} * half;
    return {center - arm, center + arm};
}

void HeadlessHost::twoFingerMotion(const TwoFingerMotion& motion) {
    twoFingers(
        motion.steps, motion.duration, [&](double t) { return fingersAt(motion, t); }, motion.liftInterval);
}

void HeadlessHost::longPress(gfx::Point point, double seconds) {
    auto id = nextTouchId();
    sendTouches({{id, ui::Touch::Phase::Began, point}});
    // A negative hold counts as zero, so the clock is not turned back.
    advance(std::max(seconds, 0.0));
    sendTouches({{id, ui::Touch::Phase::Ended, point}});
}

void HeadlessHost::twoFingerDrag(gfx::Point from, gfx::Point to, int steps, double duration, double spacing) {
    gfx::Point half{spacing / 2, 0};
    twoFingers(steps, duration, [&](double t) {
        gfx::Point center = from + (to - from) * t;
        return std::pair{center - half, center + half};
    });
}

void HeadlessHost::pinch(gfx::Point center, double scale, int steps, double duration) {
    twoFingers(steps, duration, [&](double t) {
        // The fingers start 100 points apart; scale 0.5 brings each from 50 to 25 points off the
        // centre.
        double half = 50 * (1 + (scale - 1) * t);
        return std::pair{center - gfx::Point{half, 0}, center + gfx::Point{half, 0}};
    });
}

void HeadlessHost::rotate(gfx::Point center, double angle, int steps, double duration) {
    twoFingers(steps, duration, [&](double t) {
        gfx::Point arm = gfx::Point{std::cos(angle * t), std::sin(angle * t)} * 50.0;
        return std::pair{center - arm, center + arm};
    });
}

void HeadlessHost::type(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // One UTF-8 sequence: a lead byte and its continuation bytes.
        std::size_t next = i + 1;
        // For the bytes C3 A9, A9 masks to 80 and joins C3, so both go in as one insertion.
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        m_window->insertText(text.substr(i, next - i));
        runTurns(1);
        i = next;
    }
}

void HeadlessHost::deleteBackward(int times) {
    for (int i = 0; i < times; ++i) {
        m_window->deleteBackward();
        runTurns(1);
    }
}

void HeadlessHost::pressKey(ui::KeyCommand command) {
    m_window->sendKeyCommand(command);
    runTurns(1);
}

std::shared_ptr<gfx::Image> HeadlessHost::snapshot() {
    m_window->layoutIfNeeded();
    return m_window->render();
}

bool HeadlessHost::snapshot(const std::filesystem::path& file) {
    auto image = snapshot();
    auto png = image ? gfx::ImageEncoder::png(*image) : std::nullopt;
    if (!png) {
        core::Logger::error("HeadlessHost: could not encode the snapshot");
        return false;
    }
    // Written beside the target and renamed, so a reader never sees half a file.
    auto temporary = file;
    temporary += ".partial";
    {
        // The inner scope closes the file before it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        if (!out) {
            core::Logger::error("HeadlessHost: could not write " + temporary.string());
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        // Logged before the clean-up, because remove() overwrites the error.
        core::Logger::error("HeadlessHost: could not write " + file.string() + ": " + error.message());
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace host
