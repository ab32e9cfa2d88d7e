#pragma once

#include <ui/NavigationControllerDelegate.h>
#include <ui/ViewController.h>

#include <gfx/Rect.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class PercentDrivenInteractiveTransition;

// A stack of controllers of which the top one is shown. Pushing slides the new
// screen in from the right over the old one (which moves a third of the width
// to the left); popping slides it back out. A finger dragged in from the left
// edge (interactivePopGestureRecognizer) pops interactively: the screens
// follow the finger, and lifting it past half the width, or flicking right,
// finishes the pop; otherwise it is cancelled and the top screen stays.
//
// The stack changes at once; appearance calls follow the platform order
// (see ViewController). While a step animates, further steps are refused
// (logged). A navigation bar of 44 points below the top safe area sits above
// the screens unless hidden. Main thread only.
class NavigationController : public ViewController {
public:
    using Operation = NavigationControllerDelegate::Operation;

    NavigationController() = default;
    explicit NavigationController(std::shared_ptr<ViewController> root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    // Replaces the stack; the new top appears (animated like a push when it
    // was not on the stack, else like a pop).
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    ViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    // The controller presented over the top one, else the top one.
    ViewController* visibleViewController() const;

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    // Null when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated);
    // Pops everything above `controller`; returns the popped controllers
    // (bottom first), empty when it is not on the stack or already on top.
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController& controller,
                                                                     bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);

    const std::shared_ptr<View>& navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);
    static constexpr double navigationBarHeight = 44;

    // The edge-swipe pop. Its delegate may be replaced (the default one lets
    // it begin when there is something to pop and no step is running).
    const std::shared_ptr<ScreenEdgePanGestureRecognizer>& interactivePopGestureRecognizer();

    std::weak_ptr<NavigationControllerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // The step under way (null when none); its isAnimated() and
    // isInteractive() tell how it runs.
    const std::shared_ptr<ViewControllerTransitionContext>& transitionCoordinator() const {
        return m_transition;
    }

    static constexpr double slideDuration = 0.35;

    void loadView() override;
    void viewWillLayoutSubviews() override;

protected:
    void initialize() override;

private:
    class PopGestureDelegate;

    void transition(Operation operation, const std::shared_ptr<ViewController>& from,
                    const std::shared_ptr<ViewController>& to, bool animated, bool interactive,
                    std::function<void(bool completed)> done);
    bool refuseWhileTransitioning(const char* what) const;
    void handlePopGesture();
    gfx::Rect barFrame(bool hidden) const;

    std::shared_ptr<ViewController> m_initialRoot;
    std::vector<std::shared_ptr<ViewController>> m_stack;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<View> m_navigationBar;
    bool m_barHidden{false};
    std::shared_ptr<ScreenEdgePanGestureRecognizer> m_popGesture;
    std::shared_ptr<PopGestureDelegate> m_popGestureDelegate;
    std::shared_ptr<PercentDrivenInteractiveTransition> m_popInteraction;
    std::weak_ptr<NavigationControllerDelegate> m_delegate;
    std::shared_ptr<ViewControllerTransitionContext> m_transition;
    std::shared_ptr<ViewControllerAnimatedTransitioning> m_animator;
    std::shared_ptr<ViewControllerInteractiveTransitioning> m_interaction;
};

} // namespace ui
