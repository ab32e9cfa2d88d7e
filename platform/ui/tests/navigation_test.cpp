/*
 * Drives a navigation controller in a 390 × 844 window and checks its stack, the placement of its
 * views and the order of appearance callbacks. Controllers made by the fixture's helper write to
 * one shared log, which tests clear before the step they examine. Animated changes are started, in
 * places inspected on the way, and finished by advancing the clock. Edge swipes are made of
 * simulated touches with time passing between the moves.
 */
#include "support/ControllerLog.h"
#include "support/UiTest.h"

#include <ui/GestureRecognizerDelegate.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>
#include <ui/ScreenEdgePanGestureRecognizer.h>
#include <ui/TopViewController.h>
#include <ui/View.h>
#include <ui/ViewControllerTransitionContext.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Lets the edge swipe begin only when the top screen allows it.
class PopRule : public ui::GestureRecognizerDelegate {
public:
    bool allow{true};
    // Tells a swipe that the delegate refused from one that never got as far as asking.
    int asked{0};
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer&) override {
        ++asked;
        return allow;
    }
};

class RecordingNavigationDelegate : public ui::NavigationControllerDelegate {
public:
    Calls calls;
    void willShow(ui::NavigationController&, ui::ViewController& controller, bool) override {
        // The cast is unchecked, so a controller shown while this delegate is set has to be a
        // RecordingController.
        calls.push_back("willShow " + static_cast<RecordingController&>(controller).name());
    }
    void didShow(ui::NavigationController&, ui::ViewController& controller, bool) override {
        calls.push_back("didShow " + static_cast<RecordingController&>(controller).name());
    }
};

} // namespace

class NavigationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        log = std::make_shared<ControllerLog>();
        a = controller("a");
        navigation = ui::make<ui::NavigationController>(a);
        window->setRootViewController(navigation);
        // Drops what was logged while the first screen was installed, so a test sees only its own
        // steps.
        log->clear();
    }
    std::shared_ptr<RecordingController> controller(const std::string& name) {
        return ui::make<RecordingController>(name, log);
    }
    // The raw pointers serve for comparison only; ownership stays with the shared pointers.
    std::vector<ui::ViewController*> stack() const {
        std::vector<ui::ViewController*> result;
        for (auto& c : navigation->viewControllers())
            result.push_back(c.get());
        return result;
    }
    // A finger from the left edge to `x`, then held still and lifted (no flick).
    void edgeSwipe(double x, bool lift = true) {
        Fingers fingers(*window);
        fingers.down(1, {2, 400});
        // Ten even moves, 0.02 seconds apart, starting at 2. For x = 130 each covers 128 / 10 =
        // 12.8 points.
        for (int step = 1; step <= 10; ++step) {
            advance(0.02);
            fingers.move(1, {2 + (x - 2) * step / 10, 400});
            turn();
        }
        // Leaves touch 1 down, so the caller can look at the unfinished swipe and must lift that
        // finger itself.
        if (!lift)
            return;
        advance(0.2);
        // Repeats the position after the pause, so the last sample has time but no distance and
        // the release is judged by where the finger is.
        fingers.move(1, {x, 400});
        fingers.up(1, {x, 400});
        turn();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ControllerLog> log;
    std::shared_ptr<RecordingController> a;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(NavigationTest, PushAndPopCallInPlatformOrderWithFinalSize) {
    // In both directions the leaving screen comes first in each half: its "will" call opens the
    // change and its "did" call precedes the arriving screen's.
    const Calls pushOrder{"a.viewWillDisappear", "b.viewWillAppear", "b.viewIsAppearing",
                          "a.viewDidDisappear", "b.viewDidAppear"};
    const Calls popOrder{"b.viewWillDisappear", "a.viewWillAppear", "a.viewIsAppearing", "b.viewDidDisappear",
                         "a.viewDidAppear"};
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "immediate");
        // A fresh controller for each pass, so the animated pass does not start with a view that
        // the immediate one has loaded.
        auto b = controller("b");
        log->clear();
        navigation->pushViewController(b, animated);
        EXPECT_EQ(stack(), (std::vector<ui::ViewController*>{a.get(), b.get()}));
        if (animated) {
            // Only the first three calls come within an animated push; both "did" calls wait for
            // the end of the slide.
            EXPECT_EQ(log->appearance(), Calls(pushOrder.begin(), pushOrder.begin() + 3));
            ASSERT_TRUE(navigation->transitionCoordinator());
            EXPECT_TRUE(navigation->transitionCoordinator()->isAnimated());
            // Half way the new screen is still partly off to the right.
            advance(ui::NavigationController::slideDuration / 2);
            // The position is the centre of the view, which rests at 390 / 2 = 195. Subtracting
            // that leaves the distance still to slide.
            double x = b->view()->layer()->presentation().position.x - 195;
            EXPECT_GT(x, 0);
            EXPECT_LT(x, 390);
            advance(1);
        }
        EXPECT_EQ(log->appearance(), pushOrder);
        EXPECT_EQ(b->sizeWhenAppearing, (gfx::Size{390, 844}));
        EXPECT_EQ(b->view()->frame(), window->bounds());
        EXPECT_EQ(a->view()->window(), nullptr);
        EXPECT_EQ(b->parent(), navigation.get());
        // The coordinator is there only while a transition runs, so it must be gone in both
        // passes.
        EXPECT_FALSE(navigation->transitionCoordinator());

        log->clear();
        auto popped = navigation->popViewController(animated);
        // The popped controller is returned at once, even when the slide has yet to run.
        EXPECT_EQ(popped, b);
        if (animated)
            advance(1);
        EXPECT_EQ(log->appearance(), popOrder);
        EXPECT_EQ(stack(), std::vector<ui::ViewController*>{a.get()});
        EXPECT_EQ(b->parent(), nullptr);
        EXPECT_EQ(b->view()->window(), nullptr);
        EXPECT_EQ(a->view()->frame(), window->bounds());
    }
}

TEST_F(NavigationTest, StackOperationsReturnWhatTheyPopped) {
    auto b = controller("b");
    auto c = controller("c");
    auto d = controller("d");
    navigation->pushViewController(b, false);
    navigation->pushViewController(c, false);
    navigation->pushViewController(d, false);
    // Pushing a controller that is already there is refused.
    navigation->pushViewController(c, false);
    // The refused push neither adds c twice nor moves it to the top.
    EXPECT_EQ(stack(), (std::vector<ui::ViewController*>{a.get(), b.get(), c.get(), d.get()}));

    auto popped = navigation->popToViewController(*b, false);
    // The popped controllers come back in stack order, lowest first, not in the order in which a
    // user would leave them.
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ui::ViewController>>{c, d}));
    EXPECT_EQ(navigation->topViewController(), b.get());
    EXPECT_TRUE(navigation->popToViewController(*b, false).empty()); // already on top
    EXPECT_TRUE(navigation->popToViewController(*d, false).empty()); // not on the stack

    // Once popped, c is no longer on the stack and may be pushed again.
    navigation->pushViewController(c, false);
    EXPECT_EQ(navigation->popToRootViewController(false),
              (std::vector<std::shared_ptr<ui::ViewController>>{b, c}));
    EXPECT_EQ(navigation->popViewController(false), nullptr); // the root stays
    EXPECT_EQ(stack(), std::vector<ui::ViewController*>{a.get()});
    EXPECT_EQ(a->view()->window(), window.get());
}

TEST_F(NavigationTest, SetViewControllersShowsTheNewTopAndTellsTheDelegate) {
    auto delegate = std::make_shared<RecordingNavigationDelegate>();
    navigation->setDelegate(delegate);
    auto b = controller("b");
    auto c = controller("c");
    // Replaces the whole stack, the root included: a leaves although nothing was popped by name.
    navigation->setViewControllers({b, c}, true);
    advance(1);
    EXPECT_EQ(stack(), (std::vector<ui::ViewController*>{b.get(), c.get()}));
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), navigation.get());
    EXPECT_FALSE(b->isViewLoaded()); // never shown
    EXPECT_EQ(c->view()->window(), window.get());
    EXPECT_EQ(log->appearance(), (Calls{"a.viewWillDisappear", "c.viewWillAppear", "c.viewIsAppearing",
                                        "a.viewDidDisappear", "c.viewDidAppear"}));
    // The delegate hears about the new top only; b enters the stack beneath it without a call.
    EXPECT_EQ(delegate->calls, (Calls{"willShow c", "didShow c"}));
}

TEST_F(NavigationTest, HiddenBarLeavesTheScreenUncovered) {
    auto& bar = navigation->navigationBar();
    turn();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->frame(), (gfx::Rect{0, 0, 390, ui::NavigationController::navigationBarHeight}));
    navigation->setNavigationBarHidden(true, true);
    // The controller reports the new state at once, while the bar's own hidden flag is checked
    // only after the animation has ended.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    advance(1);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_LE(bar->frame().maxY(), 0);
    navigation->setNavigationBarHidden(false, false);
    // Without animation the bar is back within the call, so the clock need not move.
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->frame().minY(), 0);
}

TEST_F(NavigationTest, EdgeSwipePopFollowsItsDelegateAndCanBeCancelledHalfWay) {
    auto rule = std::make_shared<PopRule>();
    navigation->interactivePopGestureRecognizer()->setDelegate(rule);
    auto b = controller("b");
    navigation->pushViewController(b, false);

    // Refused by the delegate: nothing moves.
    rule->allow = false;
    log->clear();
    edgeSwipe(300);
    // Shows that the swipe did reach the delegate, so the empty log below is due to the refusal.
    EXPECT_GT(rule->asked, 0);
    EXPECT_EQ(navigation->topViewController(), b.get());
    EXPECT_TRUE(log->appearance().empty());

    // Allowed, lifted a third of the way: the screens followed the finger,
    // then the pop is cancelled and everything is as before.
    rule->allow = true;
    log->clear();
    // 130 is a third of the 390 point width. The finger stays down so that the transition can be
    // inspected while it runs.
    edgeSwipe(130, false);
    ASSERT_TRUE(navigation->transitionCoordinator());
    EXPECT_TRUE(navigation->transitionCoordinator()->isInteractive());
    // The stack already counts b as popped during the swipe; cancelling has to put it back.
    EXPECT_EQ(navigation->topViewController(), a.get());
    double followed = b->view()->frame().minX();
    // The finger travelled 128 points, from 2 to 130. The lower bound of 90 leaves room for
    // movement spent before the view starts to follow.
    EXPECT_GT(followed, 90);
    EXPECT_LT(followed, 130);
    EXPECT_EQ(a->view()->window(), window.get()); // shown beneath
    // A new helper object carries on with touch 1, which the swipe above left down.
    Fingers fingers(*window);
    advance(0.2);
    fingers.move(1, {130, 400});
    fingers.up(1, {130, 400});
    advance(1);
    EXPECT_EQ(stack(), (std::vector<ui::ViewController*>{a.get(), b.get()}));
    EXPECT_EQ(b->view()->frame(), window->bounds());
    EXPECT_EQ(a->view()->window(), nullptr);
    EXPECT_EQ(b->parent(), navigation.get());
    // The first three calls are those of a normal pop. Cancelling turns the roles round: a is told
    // it will disappear without having had viewDidAppear, and b will appear again without having
    // had viewDidDisappear.
    EXPECT_EQ(log->appearance(),
              (Calls{"b.viewWillDisappear", "a.viewWillAppear", "a.viewIsAppearing", "a.viewWillDisappear",
                     "b.viewWillAppear", "a.viewDidDisappear", "b.viewIsAppearing", "b.viewDidAppear"}));

    // Past half way the pop finishes.
    log->clear();
    // 300 is beyond the middle at 195, so the release completes the pop.
    edgeSwipe(300);
    advance(1);
    EXPECT_EQ(stack(), std::vector<ui::ViewController*>{a.get()});
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(a->view()->frame(), window->bounds());
    EXPECT_EQ(log->appearance(), (Calls{"b.viewWillDisappear", "a.viewWillAppear", "a.viewIsAppearing",
                                        "b.viewDidDisappear", "a.viewDidAppear"}));
}

// No delegate is set here, so the built-in rule decides: the same swipe does nothing with only the
// root and pops once b is on top.
TEST_F(NavigationTest, DefaultEdgeSwipeRuleNeedsSomethingToPop) {
    edgeSwipe(300);
    advance(1);
    EXPECT_EQ(stack(), std::vector<ui::ViewController*>{a.get()});
    auto b = controller("b");
    navigation->pushViewController(b, false);
    edgeSwipe(300);
    advance(1);
    EXPECT_EQ(stack(), std::vector<ui::ViewController*>{a.get()});
}

TEST_F(NavigationTest, TopViewControllerLooksThroughNavigationAndPresentations) {
    EXPECT_EQ(ui::topViewController(nullptr), nullptr);
    EXPECT_EQ(ui::topViewController(navigation.get()), a.get());
    auto b = controller("b");
    navigation->pushViewController(b, false);
    EXPECT_EQ(ui::topViewController(navigation.get()), b.get());

    // A navigation controller presented from the top screen, with its own stack.
    auto c = controller("c");
    auto d = controller("d");
    auto inner = ui::make<ui::NavigationController>(c);
    inner->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    b->present(inner, false);
    // visibleViewController stops at the presented navigation controller itself, while
    // ui::topViewController below goes on into its stack and finds d.
    EXPECT_EQ(navigation->visibleViewController(), inner.get());
    inner->pushViewController(d, false);
    EXPECT_EQ(ui::topViewController(navigation.get()), d.get());

    // A plain controller presented over that.
    auto e = controller("e");
    // Presented from d, the top of the inner stack, so the search has to pass through both
    // navigation controllers and two presentations.
    d->present(e, false);
    EXPECT_EQ(ui::topViewController(navigation.get()), e.get());
    // With nothing presented and no stack of its own, a controller is its own answer.
    EXPECT_EQ(ui::topViewController(e.get()), e.get());
}
