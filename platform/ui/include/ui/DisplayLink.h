#pragma once

#include <core/Forward.h>

#include <functional>
#include <memory>

namespace ui {

// Calls back once per screen frame on the run loop's clock (main thread, in
// the timer phase of a turn). The run loop keeps it alive until invalidated;
// the callback is held strongly, so whatever it captures lives as long.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    using Callback = std::function<void(DisplayLink&)>;

    // A running link at `framesPerSecond` (60 when 0 or less).
    static std::shared_ptr<DisplayLink> create(Callback callback, int framesPerSecond = 60);
    ~DisplayLink();

    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);
    // Stops for good and releases the callback.
    void invalidate();
    bool isValid() const { return m_valid; }

    // Clock time of the frame being handled and of the next one.
    double timestamp() const { return m_timestamp; }
    double targetTimestamp() const { return m_timestamp + m_interval; }
    double duration() const { return m_interval; }

private:
    struct Token {};

public:
    DisplayLink(Token, Callback callback, double interval);

private:
    void start();
    void stop();

    Callback m_callback;
    double m_interval;
    double m_timestamp{0};
    bool m_paused{false};
    bool m_valid{true};
    std::shared_ptr<core::Timer> m_timer;
};

} // namespace ui
