/*
 * Keeps a stack of child screens and shows the last one in a content view beneath a navigation
 * bar. Push, pop and setViewControllers change the stack and announce the parent changes first,
 * then leave the views to transition, whose done closure finishes the parent links or, for a
 * cancelled pop, restores the stack. m_transition is set while a step runs, and other stack
 * changes are refused until it is cleared. A pan from the left edge drives a pop through
 * m_popInteraction, which has to exist before the pop is asked for.
 */
#include <ui/GestureRecognizerDelegate.h>
#include <ui/NavigationController.h>
#include <ui/PercentDrivenInteractiveTransition.h>
#include <ui/ScreenEdgePanGestureRecognizer.h>
#include <ui/View.h>
#include <ui/ViewControllerAnimatedTransitioning.h>
#include <ui/ViewControllerTransitionContext.h>
#include <ui/Window.h>

#include "NavigationSlideAnimator.h"
#include "RunTransition.h"

#include <core/Logger.h>

#include <algorithm>

namespace ui {

namespace {

// Lifting the finger past this share of the width, or flicking faster than
// this (points per second), finishes an interactive pop.
constexpr double popFinishProgress = 0.5;
constexpr double popFinishVelocity = 500;

// Compares addresses, so it asks whether this very object is in the list.
bool contains(const std::vector<std::shared_ptr<ViewController>>& list, const ViewController* controller) {
    return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.get() == controller; });
}

} // namespace

// The pop gesture's own rule until someone replaces its delegate.
class NavigationController::PopGestureDelegate final : public GestureRecognizerDelegate {
public:
    explicit PopGestureDelegate(NavigationController& navigation) : m_navigation(navigation) {}
    // Needs a screen to go back to and no running step. handlePopGesture tests both again, because
    // a replaced delegate may let the gesture begin anyway.
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override {
        return m_navigation.m_stack.size() > 1 && !m_navigation.m_transition;
    }

private:
    NavigationController& m_navigation;
};

// The root waits in a member because setViewControllers uses sharedAs, which needs a shared owner
// that does not exist yet during construction.
NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : m_initialRoot(std::move(root)) {}

void NavigationController::initialize() {
    ViewController::initialize();
    // The move leaves the member empty, so the stack becomes the root's only holder here. With a
    // null root the stack starts empty.
    if (auto root = std::move(m_initialRoot))
        setViewControllers({root}, false);
}

ViewController* NavigationController::visibleViewController() const {
    ViewController* top = topViewController();
    // A presented screen lies over the stack, so it counts as visible before the top one.
    if (auto* presented = presentedViewController())
        return presented;
    return top;
}

// ---- Views -----------------------------------------------------------------------

void NavigationController::loadView() {
    ViewController::loadView();
    auto& root = *viewIfLoaded();
    m_contentView = make<View>(root.bounds());
    // The bar is added after the content view so that it lies above the screens.
    root.addSubview(m_contentView);
    root.addSubview(navigationBar());
    m_navigationBar->setHidden(m_barHidden);
    root.addGestureRecognizer(interactivePopGestureRecognizer());
    // Stack changes made before the view was loaded moved no views, because transition returns
    // early then. Only the top screen's view is asked for here; those below wait until they are
    // shown.
    if (!m_stack.empty()) {
        auto& top = m_stack.back()->view();
        top->setFrame(m_contentView->bounds());
        m_contentView->addSubview(top);
    }
}

void NavigationController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    auto& root = viewIfLoaded();
    if (!root || !m_contentView)
        return;
    // During a step only the content view follows the size, as the animator is moving the screens.
    // The end of the step gives the remaining screen the bounds of that moment.
    m_contentView->setFrame(root->bounds());
    if (!m_transition) {
        // Between steps the bar and the top screen follow the view's size.
        m_navigationBar->setFrame(barFrame(m_barHidden));
        if (auto* top = topViewController(); top && top->viewIfLoaded())
            top->viewIfLoaded()->setFrame(m_contentView->bounds());
    }
}

const std::shared_ptr<View>& NavigationController::navigationBar() {
    if (!m_navigationBar) {
        m_navigationBar = make<View>();
        m_navigationBar->setBackgroundColor(
            gfx::Color::dynamic(gfx::Color::grey(0.98), gfx::Color::grey(0.11)));
    }
    return m_navigationBar;
}

// The bar reaches up behind the top inset, and a hidden one sits exactly its own height above the
// view. If navigationBarHeight were 44 and the inset 20, the height would be 64 and the hidden y
// -64.
gfx::Rect NavigationController::barFrame(bool hidden) const {
    gfx::Rect bounds = viewIfLoaded() ? viewIfLoaded()->bounds() : gfx::Rect{};
    double height = (viewIfLoaded() ? viewIfLoaded()->safeAreaInsets().top : 0) + navigationBarHeight;
    return {bounds.minX(), hidden ? bounds.minY() - height : bounds.minY(), bounds.width(), height};
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (m_barHidden == hidden)
        return;
    // Stored before the view is looked at, so a call made before loading still counts: loadView
    // applies the flag.
    m_barHidden = hidden;
    if (!m_navigationBar || !viewIfLoaded())
        return;
    auto bar = m_navigationBar;
    if (!animated || !viewIfLoaded()->window()) {
        bar->setHidden(hidden);
        bar->setFrame(barFrame(hidden));
        return;
    }
    // The bar slides up out of sight or down into place.
    bar->setHidden(false);
    View::performWithoutAnimation([&] { bar->setFrame(barFrame(!hidden)); });
    std::weak_ptr<NavigationController> weak = sharedAs<NavigationController>();
    View::animate(
        0.25, [&] { bar->setFrame(barFrame(hidden)); },
        [weak](bool) {
            // Reads the current flag, not the value from the call. If the bar is hidden and shown
            // again within the 0.25 seconds, the end of the first slide finds false and leaves the
            // bar visible.
            if (auto self = weak.lock(); self && self->m_navigationBar)
                self->m_navigationBar->setHidden(self->m_barHidden);
        });
}

const std::shared_ptr<ScreenEdgePanGestureRecognizer>&
NavigationController::interactivePopGestureRecognizer() {
    if (!m_popGesture) {
        // The recognizer belongs to this controller, so a strong reference in its handler would
        // keep both alive for good.
        std::weak_ptr<NavigationController> weak = sharedAs<NavigationController>();
        m_popGesture = make<ScreenEdgePanGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto self = weak.lock())
                self->handlePopGesture();
        });
        m_popGesture->setEdges(ScreenEdgePanGestureRecognizer::Left);
        m_popGestureDelegate = std::make_shared<PopGestureDelegate>(*this);
        m_popGesture->setDelegate(m_popGestureDelegate);
    }
    return m_popGesture;
}

// ---- Stack ---------------------------------------------------------------------------

bool NavigationController::refuseWhileTransitioning(const char* what) const {
    // m_transition is reset before the done closure of a step is called, so that closure may
    // already start the next step.
    if (!m_transition)
        return false;
    core::Logger::error(std::string("navigation: ") + what + " refused while a step is running");
    return true;
}

// Refuses null, itself, a screen already in the stack, and one that has another parent or is
// presented. A controller has one view, which can be in one place only.
void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
    if (!controller || controller.get() == this || contains(m_stack, controller.get()) ||
        controller->parent() || controller->m_presentation) {
        core::Logger::error("navigation: cannot push a controller that is already shown");
        return;
    }
    if (refuseWhileTransitioning("push"))
        return;
    // Read before the new screen is added, while back() is still the one that leaves. It is null
    // for the first screen, which transition then puts in without animation.
    auto from = m_stack.empty() ? nullptr : m_stack.back();
    addChild(controller);
    m_stack.push_back(controller);
    std::weak_ptr<NavigationController> weak = sharedAs<NavigationController>();
    std::weak_ptr<ViewController> pushed = controller;
    transition(Operation::Push, from, controller, animated, false, [weak, pushed](bool) {
        auto self = weak.lock();
        if (auto controller = pushed.lock(); self && controller)
            controller->didMove(self.get());
    });
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    // The root cannot be popped. With the stack A, B, C the target is B, and the result holds only
    // C.
    if (m_stack.size() < 2)
        return nullptr;
    auto popped = popToViewController(*m_stack[m_stack.size() - 2], animated);
    return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (m_stack.empty())
        return {};
    return popToViewController(*m_stack.front(), animated);
}

// Returns the removed screens from lowest to top. The result is empty when the target is not in
// the stack, is already on top, or a step is running; nothing has changed then.
std::vector<std::shared_ptr<ViewController>>
NavigationController::popToViewController(const ViewController& target, bool animated) {
    auto found =
        std::find_if(m_stack.begin(), m_stack.end(), [&](const auto& c) { return c.get() == &target; });
    if (found == m_stack.end() || found + 1 == m_stack.end())
        return {};
    if (refuseWhileTransitioning("pop"))
        return {};
    // True only for the pop that handlePopGesture asks for: it has just created an interaction
    // that is not running yet. Other pops find none here.
    bool interactive = m_popInteraction && !m_popInteraction->isRunning() && animated;
    auto to = *found;
    auto from = m_stack.back();
    // With A, B, C, D and target B, popped takes C and D, the stack keeps A and B, and the step
    // runs from D to B. The copy comes before the erase, which drops the stack's references.
    std::vector<std::shared_ptr<ViewController>> popped(found + 1, m_stack.end());
    m_stack.erase(found + 1, m_stack.end());
    for (auto& controller : popped) {
        controller->m_movingFromParent = true;
        controller->willMove(nullptr);
    }
    std::weak_ptr<NavigationController> weak = sharedAs<NavigationController>();
    // The closure owns the popped screens, so they live until the step ends even if the caller
    // ignores the result.
    transition(Operation::Pop, from, to, animated, interactive, [weak, popped](bool completed) {
        auto self = weak.lock();
        if (!self)
            return;
        if (completed) {
            for (auto& controller : popped)
                controller->removeFromParent();
            return;
        }
        // A cancelled pop puts the screens back.
        for (auto& controller : popped) {
            controller->m_movingFromParent = false;
            // popped is in stack order, so adding C and then D to A, B gives the old stack again.
            self->m_stack.push_back(controller);
        }
    });
    return popped;
}

// Works by comparing the old and new lists. From A, B, C to A, D, the screens B and C are removed,
// D is added, and A gets no parent calls.
void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
    std::erase(controllers, nullptr);
    if (controllers.empty()) {
        core::Logger::error("navigation: the stack cannot be empty");
        return;
    }
    if (refuseWhileTransitioning("setViewControllers"))
        return;
    auto old = m_stack;
    auto from = old.empty() ? nullptr : old.back();
    auto to = controllers.back();
    std::vector<std::shared_ptr<ViewController>> removed;
    std::vector<std::shared_ptr<ViewController>> added;
    for (auto& controller : old) {
        if (!contains(controllers, controller.get()))
            removed.push_back(controller);
    }
    for (auto& controller : controllers) {
        if (!contains(old, controller.get()))
            added.push_back(controller);
    }
    for (auto& controller : removed) {
        controller->m_movingFromParent = true;
        controller->willMove(nullptr);
    }
    for (auto& controller : added)
        addChild(controller);
    m_stack = std::move(controllers);

    std::weak_ptr<NavigationController> weak = sharedAs<NavigationController>();
    auto done = [weak, removed, added](bool) {
        auto self = weak.lock();
        for (auto& controller : removed)
            controller->removeFromParent();
        for (auto& controller : added)
            controller->didMove(self.get());
    };
    // The visible screen stays when only those below it change, as from A, B to C, B. No view has
    // to move, so the parent links are finished at once.
    if (from == to) {
        done(true);
        return;
    }
    // Going to a screen that was already in the old stack looks like a step back: A, B, C to A, B
    // is a pop, while A, B, C to A, D is a push.
    Operation operation = contains(old, to.get()) ? Operation::Pop : Operation::Push;
    transition(operation, from, to, animated, false, done);
}

// ---- Steps ------------------------------------------------------------------------------

void NavigationController::transition(Operation operation, const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated,
                                      bool interactive, std::function<void(bool completed)> done) {
    // Delegate and appearance calls may release the last outside reference to this controller, so
    // it holds itself until the method returns.
    auto keep = sharedAs<NavigationController>();
    if (!isViewLoaded()) {
        // The views are put in place when the view loads.
        done(true);
        return;
    }
    auto delegate = m_delegate.lock();
    if (delegate)
        delegate->willShow(*this, *to, animated);

    auto& toView = to->view();
    // Animation needs this controller to have fully appeared and its view to be in a window. In
    // any other state the views are swapped directly.
    bool onScreen = m_appearanceState == AppearanceState::Appeared && viewIfLoaded()->window();
    if (!onScreen || !from) {
        // Off screen (or the first screen): swap the views; appearance follows
        // this controller's own when it is under way.
        bool appearing = m_appearanceState == AppearanceState::Appearing;
        bool shown = m_appearanceState == AppearanceState::Appeared;
        if (from && from != to) {
            if (appearing || shown)
                from->beginAppearanceTransition(false, false);
            if (from->viewIfLoaded() && from->viewIfLoaded()->superview() == m_contentView.get())
                from->viewIfLoaded()->removeFromSuperview();
            from->endAppearanceTransition();
        }
        if (appearing || shown)
            to->beginAppearanceTransition(true, false);
        View::performWithoutAnimation([&] { toView->setFrame(m_contentView->bounds()); });
        m_contentView->addSubview(toView);
        toView->setNeedsLayout();
        toView->layoutIfNeeded();
        // If this controller is still appearing, the new screen's appearance stays open here, to
        // end along with the controller's own.
        if (shown)
            to->endAppearanceTransition();
        done(true);
        if (delegate)
            delegate->didShow(*this, *to, animated);
        return;
    }

    std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
    if (delegate)
        animator = delegate->animationController(*this, operation, *from, *to);
    if (!animator)
        animator = std::make_shared<NavigationSlideAnimator>(operation, slideDuration);
    std::shared_ptr<ViewControllerInteractiveTransitioning> interaction;
    // The edge gesture's own interaction wins over the delegate's, since the finger is already
    // driving this pop.
    if (interactive)
        interaction = m_popInteraction;
    else if (animated && delegate)
        interaction = delegate->interactionController(*this, *animator);

    from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
    toView->setNeedsLayout();

    gfx::Rect bounds = m_contentView->bounds();
    std::weak_ptr<NavigationController> weak = keep;
    // Both screens are held strongly so that their views exist until the end. The controller is
    // weak because it owns the context that receives this closure.
    auto onComplete = [weak, from, to, animated, done = std::move(done)](bool completed) {
        auto self = weak.lock();
        if (!self)
            return;
        // The step's members are cleared before any callback, so code called from here finds no
        // running step. The animator is kept aside to be told at the end.
        auto animator = std::move(self->m_animator);
        self->m_transition.reset();
        self->m_interaction.reset();
        // Read again, because the view may have been resized since the step began.
        auto bounds = self->m_contentView->bounds();
        if (completed) {
            if (auto& view = from->viewIfLoaded())
                view->removeFromSuperview();
            View::performWithoutAnimation([&] { to->view()->setFrame(bounds); });
            from->endAppearanceTransition();
            to->endAppearanceTransition();
        } else {
            // Both appearances are reversed before the views change: the new screen goes away
            // again and the old one returns.
            to->beginAppearanceTransition(false, false);
            from->beginAppearanceTransition(true, false);
            if (auto& view = to->viewIfLoaded())
                view->removeFromSuperview();
            View::performWithoutAnimation([&] { from->view()->setFrame(bounds); });
            to->endAppearanceTransition();
            from->endAppearanceTransition();
        }
        // The stack and parent links are settled first, so the animator and the delegate see the
        // final state. didShow is sent only for a completed step.
        done(completed);
        if (animator)
            animator->animationEnded(completed);
        if (auto delegate = self->m_delegate.lock(); delegate && completed)
            delegate->didShow(*self, *to, animated);
    };
    m_animator = animator;
    m_interaction = interaction;
    m_transition = std::make_shared<ViewControllerTransitionContext>(ViewControllerTransitionContext::Setup{
        m_contentView, from, to, bounds, bounds, bounds, bounds, animated, std::move(onComplete)});
    // The end of the step resets m_transition, so this copy keeps the context alive for the whole
    // call.
    auto context = m_transition;
    runTransition(context, *animator, interaction, [&] {
        View::performWithoutAnimation([&] {
            // Asks the animator for its state at full progress, without animation, so that the new
            // screen is laid out where it will end up. The view is added below only if the
            // animator has not done so.
            animator->prepareInteractiveTransition(*context);
            animator->updateInteractiveTransition(*context, 1);
        });
        if (toView->superview() != m_contentView.get())
            m_contentView->addSubview(toView);
        toView->layoutIfNeeded();
    });
}

void NavigationController::handlePopGesture() {
    auto& gesture = *m_popGesture;
    double width = viewIfLoaded() ? viewIfLoaded()->bounds().width() : 0;
    switch (gesture.state()) {
    case GestureRecognizer::State::Began:
        if (m_stack.size() < 2 || m_transition || width <= 0)
            return;
        // Must be created before the pop, because popToViewController looks at it to decide
        // whether the step is interactive.
        m_popInteraction = std::make_shared<PercentDrivenInteractiveTransition>();
        popViewController(true);
        // If the pop did not start the interaction, for example because the controller is off
        // screen, it is dropped and the rest of the gesture does nothing.
        if (!m_popInteraction->isRunning())
            m_popInteraction.reset();
        break;
    case GestureRecognizer::State::Changed:
        // Progress is the share of the width covered: 80 points on a view 320 wide give 0.25.
        if (m_popInteraction)
            m_popInteraction->update(gesture.translation(viewIfLoaded().get()).x / width);
        break;
    case GestureRecognizer::State::Ended: {
        if (!m_popInteraction)
            return;
        double velocity = gesture.velocity(viewIfLoaded().get()).x;
        // A fast flick decides before the distance does. At 0.3 progress a velocity of 600
        // finishes; at 0.7 a velocity of -600 cancels and 0 finishes. Exactly 0.5 with no velocity
        // cancels, as the comparison is strict.
        bool finish =
            velocity > popFinishVelocity ||
            (m_popInteraction->percentComplete() > popFinishProgress && velocity > -popFinishVelocity);
        if (finish)
            m_popInteraction->finish();
        else
            m_popInteraction->cancel();
        // Dropped at once so that a later pop is not taken for an interactive one. m_interaction
        // keeps its own reference until the step has ended.
        m_popInteraction.reset();
        break;
    }
    case GestureRecognizer::State::Cancelled:
    case GestureRecognizer::State::Failed:
        // An interrupted gesture cancels the pop whatever its progress, and the done closure then
        // puts the popped screens back on the stack.
        if (m_popInteraction)
            m_popInteraction->cancel();
        m_popInteraction.reset();
        break;
    case GestureRecognizer::State::Possible:
        break;
    }
}

} // namespace ui
