#pragma once

#include <ui/Forward.h>

#include <gfx/Rect.h>

#include <functional>
#include <memory>

namespace ui {

// What an animator needs to know about one transition: the container view in
// which it happens, the controllers and views leaving and arriving, their
// frames before and after, and whether it is animated, interactive or
// cancelled. The animator (or the interactive driver) ends the transition
// with completeTransition(); only the first call counts. Main thread only.
class ViewControllerTransitionContext {
public:
    enum class Key { From, To };

    struct Setup {
        std::shared_ptr<View> container;
        std::shared_ptr<ViewController> from;
        std::shared_ptr<ViewController> to;
        gfx::Rect fromInitialFrame;
        gfx::Rect fromFinalFrame;
        gfx::Rect toInitialFrame;
        gfx::Rect toFinalFrame;
        bool animated{true};
        // Runs once with didComplete (false when cancelled).
        std::function<void(bool)> onComplete;
    };
    explicit ViewControllerTransitionContext(Setup setup);

    View& containerView() const { return *m_setup.container; }
    std::shared_ptr<ViewController> viewController(Key key) const;
    // The controller's view (loaded on first use).
    std::shared_ptr<View> view(Key key) const;
    // Frames in the container's space; the zero rectangle when unknown (the
    // to-controller's initial frame and the from-controller's final frame of
    // a presentation).
    gfx::Rect initialFrame(const ViewController& controller) const;
    gfx::Rect finalFrame(const ViewController& controller) const;

    bool isAnimated() const { return m_setup.animated; }
    bool isInteractive() const { return m_interactive; }
    bool transitionWasCancelled() const { return m_cancelled; }
    double percentComplete() const { return m_percent; }
    bool isCompleted() const { return m_completed; }

    // Interactive progress, 0...1 (clamped).
    void updateInteractiveTransition(double percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();

    void completeTransition(bool didComplete);

    // Set by the controller that starts an interactive transition.
    void setInteractive(bool interactive) { m_interactive = interactive; }

private:
    Setup m_setup;
    bool m_interactive{false};
    bool m_cancelled{false};
    bool m_completed{false};
    double m_percent{0};
};

} // namespace ui
