/*
 * Reports where a touch is and which view it belongs to, and picks an event's touches for one view
 * or recogniser. Locations are stored in window coordinates and converted when asked for.
 */
#include <ui/Event.h>
#include <ui/GestureRecognizer.h>
#include <ui/Touch.h>
#include <ui/View.h>

#include <algorithm>

namespace ui {

// Both locations start equal, so a new touch shows no movement.
Touch::Touch(std::int64_t identifier, Window* window, gfx::Point location, double timestamp, int tapCount)
    : m_identifier(identifier), m_window(window), m_location(location), m_previousLocation(location),
      m_timestamp(timestamp), m_tapCount(tapCount) {}

View* Touch::view() const {
    // Null once the view is gone; the raw pointer does not keep it alive.
    return m_view.lock().get();
}

gfx::Point Touch::location(const View* view) const {
    return view ? view->convertFrom(m_location, nullptr) : m_location;
}

gfx::Point Touch::previousLocation(const View* view) const {
    return view ? view->convertFrom(m_previousLocation, nullptr) : m_previousLocation;
}

TouchSet Event::touches(const View& view) const {
    TouchSet result;
    for (const auto& touch : m_touches) {
        if (touch->view() == &view)
            result.push_back(touch);
    }
    return result;
}

TouchSet Event::touches(const GestureRecognizer& recognizer) const {
    TouchSet result;
    for (const auto& touch : m_touches) {
        const auto& list = touch->gestureRecognizers();
        // Compared by identity with the recognisers attached to the touch.
        if (std::any_of(list.begin(), list.end(), [&](const auto& r) { return r.get() == &recognizer; }))
            result.push_back(touch);
    }
    return result;
}

} // namespace ui
