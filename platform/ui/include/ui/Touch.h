#pragma once

#include <ui/Forward.h>

#include <gfx/Point.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

// One finger on the screen, from touch-down to lift. The same object is
// reported in every phase; locations are kept in window coordinates.
class Touch {
public:
    enum class Phase { Began, Moved, Stationary, Ended, Cancelled };

    Touch(std::int64_t identifier, Window* window, gfx::Point location, double timestamp, int tapCount);

    std::int64_t identifier() const { return m_identifier; }
    Phase phase() const { return m_phase; }
    double timestamp() const { return m_timestamp; }
    // Taps in quick succession at about the same place count up from 1.
    int tapCount() const { return m_tapCount; }

    // The view the touch went down in (hit-tested once, at touch-down), and
    // its window.
    View* view() const;
    Window* window() const { return m_window; }
    // The gesture recognisers the touch is delivered to.
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return m_recognizers;
    }

    // Location in `view`'s coordinates (window coordinates for null).
    gfx::Point location(const View* view) const;
    gfx::Point previousLocation(const View* view) const;
    gfx::Point locationInWindow() const { return m_location; }

private:
    friend class TouchDispatcher;

    std::int64_t m_identifier;
    Window* m_window;
    Phase m_phase{Phase::Began};
    gfx::Point m_location;
    gfx::Point m_previousLocation;
    double m_timestamp;
    int m_tapCount;
    std::weak_ptr<View> m_view;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

} // namespace ui
