#pragma once

#include <ui/Touch.h>

namespace ui {

// A touch event: every touch on the screen at that moment, each with its
// current phase.
class Event {
public:
    Event(double timestamp, TouchSet touches) : m_timestamp(timestamp), m_touches(std::move(touches)) {}

    double timestamp() const { return m_timestamp; }
    const TouchSet& allTouches() const { return m_touches; }
    // The touches that went down in `view`.
    TouchSet touches(const View& view) const;
    // The touches delivered to `recognizer`.
    TouchSet touches(const GestureRecognizer& recognizer) const;

private:
    double m_timestamp;
    TouchSet m_touches;
};

} // namespace ui
