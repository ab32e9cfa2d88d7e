#include <ui/DisplayLink.h>

#include "FrameGrid.h"

#include <core/RunLoop.h>

namespace ui {

std::shared_ptr<DisplayLink> DisplayLink::create(Callback callback, int framesPerSecond) {
    double interval = 1.0 / (framesPerSecond > 0 ? framesPerSecond : 60);
    auto link = std::make_shared<DisplayLink>(Token{}, std::move(callback), interval);
    link->start();
    return link;
}

DisplayLink::DisplayLink(Token, Callback callback, double interval)
    : m_callback(std::move(callback)), m_interval(interval) {}

DisplayLink::~DisplayLink() {
    stop();
}

void DisplayLink::start() {
    if (m_scheduled || !m_valid || m_paused)
        return;
    m_timestamp = core::RunLoop::main().now();
    armNextFrame();
}

void DisplayLink::armNextFrame() {
    // The scheduled block holds the link, keeping it alive while it runs. Frames fall on the display's
    // frame times, shared with the window's own frames, not on an interval counted from the start.
    auto self = shared_from_this();
    auto& loop = core::RunLoop::main();
    m_scheduled = loop.schedule(FrameGrid::next(loop.now(), m_interval), [self] {
        self->m_scheduled = 0;
        if (!self->m_valid || self->m_paused)
            return;
        self->m_timestamp = core::RunLoop::main().now();
        self->armNextFrame();
        if (self->m_callback) {
            auto callback = self->m_callback;
            callback(*self);
        }
    });
}

void DisplayLink::stop() {
    if (m_scheduled) {
        const auto id = m_scheduled;
        m_scheduled = 0;
        core::RunLoop::main().cancelScheduled(id);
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
