/*
 * Calls a callback at a steady interval through a repeating run loop timer. The running timer owns
 * the link, so pausing or invalidating is what releases it; a pause can be undone, an invalidation
 * cannot.
 */
#include <ui/DisplayLink.h>

#include <core/RunLoop.h>
#include <core/Timer.h>

namespace ui {

std::shared_ptr<DisplayLink> DisplayLink::create(Callback callback, int framesPerSecond) {
    double interval = 1.0 / (framesPerSecond > 0 ? framesPerSecond : 60);
    auto link = std::make_shared<DisplayLink>(Token{}, std::move(callback), interval);
    // Started here and not in the constructor, because shared_from_this needs an owning shared_ptr
    // to exist first.
    link->start();
    return link;
}

DisplayLink::DisplayLink(Token, Callback callback, double interval)
    : m_callback(std::move(callback)), m_interval(interval) {}

DisplayLink::~DisplayLink() {
    stop();
}

void DisplayLink::start() {
    if (m_timer || !m_valid || m_paused)
        return;
    // The timer's block holds the link, keeping it alive while it runs.
    auto self = shared_from_this();
    m_timestamp = core::RunLoop::main().now();
    m_timer = core::Timer::scheduled(m_interval, true, [self](core::Timer&) {
        self->m_timestamp = core::RunLoop::main().now();
        if (self->m_valid && !self->m_paused && self->m_callback) {
            // The copy keeps the function alive while it runs, even if it calls invalidate, which
            // clears m_callback.
            auto callback = self->m_callback;
            callback(*self);
        }
    });
}

void DisplayLink::stop() {
    if (m_timer) {
        // The member is emptied first, so a nested stop finds no timer to invalidate again.
        auto timer = std::move(m_timer);
        m_timer = nullptr;
        timer->invalidate();
    }
}

void DisplayLink::setPaused(bool paused) {
    if (m_paused == paused)
        return;
    m_paused = paused;
    if (paused)
        stop();
    else
        start();
}

void DisplayLink::invalidate() {
    m_valid = false;
    stop();
    m_callback = nullptr;
}

} // namespace ui
