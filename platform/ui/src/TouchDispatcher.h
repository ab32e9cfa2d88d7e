#pragma once

#include <ui/GestureRecognizer.h>
#include <ui/Touch.h>

#include <gfx/Point.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace ui {

class Event;
class View;
class Window;

// Routes a window's touches to gesture recognisers and views, and decides
// recognisers' state changes, following the rules written in
// GestureRecognizer.h. Main thread only.
class TouchDispatcher {
public:
    struct Input {
        std::int64_t identifier;
        Touch::Phase phase;
        gfx::Point location;
    };

    explicit TouchDispatcher(Window& window) : m_window(window) {}

    void handle(double timestamp, std::span<const Input> inputs);
    // A recogniser asks for a new state (from its touch methods or a timer).
    void requestState(GestureRecognizer& recognizer, GestureRecognizer::State state);
    // Cancels every touch (a view or the window is going away).
    void cancelTouches(const View* within);

private:
    using State = GestureRecognizer::State;

    struct Tracked {
        std::shared_ptr<Touch> touch;
        std::deque<Touch::Phase> held;
        bool viewReceives{true};
        bool beganDelivered{false};
        bool cancelledForView{false};
        bool finished{false};
        bool lifted{false};
    };

    Tracked* find(std::int64_t identifier);
    void beginTouch(const Input& input, double timestamp);
    void deliverToRecognizers(const std::vector<std::shared_ptr<Touch>>& changed, const Event& event);
    void queueForViews(const std::vector<std::shared_ptr<Touch>>& changed);
    void flushHeld(const Event& event);
    bool isBlocked(const Tracked& tracked, Touch::Phase phase) const;
    void cleanUp();
    Event currentEvent(double timestamp) const;

    void tryRecognize(GestureRecognizer& recognizer, State state);
    void commitRecognition(GestureRecognizer& recognizer, State state);
    void fail(GestureRecognizer& recognizer);
    void cancelViewTouches(const GestureRecognizer& recognizer);
    bool related(const GestureRecognizer& a, const GestureRecognizer& b) const;
    static bool simultaneous(GestureRecognizer& a, GestureRecognizer& b);
    // True when a required recogniser recognised; `waiting` is set when one is
    // still undecided.
    bool requirementRecognized(const GestureRecognizer& recognizer, bool& waiting) const;
    std::vector<std::shared_ptr<GestureRecognizer>> knownRecognizers();
    void finishOutsideEvent();

    Window& m_window;
    std::vector<Tracked> m_touches;
    std::vector<std::weak_ptr<GestureRecognizer>> m_known;
    int m_depth{0};
    double m_lastTimestamp{0};

    struct LastTap {
        gfx::Point location;
        double time{-1e9};
        int count{0};
    } m_lastTap;
};

} // namespace ui
