/*
 * Checks when the navigation controller lets its edge swipe pop a screen. If the top screen
 * implements canPopByGestureRecognizer, its answer is final; otherwise the pop needs more than one
 * screen and no running transition. Some tests ask the delegate method directly, others drag
 * across the window and count the screens left.
 */
#include <foundation/BaseController.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/PopByGestureRecognizerDelegate.h>

#include <host/HeadlessHost.h>

#include <ui/ScreenEdgePanGestureRecognizer.h>
#include <ui/Slider.h>
#include <ui/ViewControllerTransitionContext.h>

#include <gtest/gtest.h>

namespace foundation {

namespace {

class GuardedScreen : public BaseController, public PopByGestureRecognizerDelegate {
public:
    explicit GuardedScreen(bool canPop) : canPop(canPop) {}
    bool canPopByGestureRecognizer() const override { return canPop; }
    // Left changeable so that a test can alter the answer of a screen already on the stack.
    bool canPop;
};

class BaseNavigationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        navigation = ui::make<BaseNavigationController>(root);
        host.window().setRootViewController(navigation);
        host.runTurns();
    }

    bool shouldBegin() {
        return navigation->gestureRecognizerShouldBegin(*navigation->interactivePopGestureRecognizer());
    }

    // Runs the pending turns but does not wait for the animation, so after an animated push the
    // transition is still under way. Tests call settle when they need it finished.
    void push(std::shared_ptr<ui::ViewController> screen, bool animated = false) {
        navigation->pushViewController(std::move(screen), animated);
        host.runTurns();
    }
    void settle() { host.advance(1); }

    // Swipes in from the left edge across most of the screen.
    void edgeSwipe(double y = 400) {
        host.drag({1, y}, {330, y}, 12, 0.3);
        settle();
    }

    host::HeadlessHost host{{390, 844}, 2};
    std::shared_ptr<ui::ViewController> root = ui::make<BaseController>();
    std::shared_ptr<BaseNavigationController> navigation;
};

} // namespace

TEST_F(BaseNavigationControllerTest, IsTheDelegateOfItsPopGesture) {
    // The delegate is held weakly, so it is locked first; the cast then allows comparing it with
    // the controller itself.
    auto delegate = navigation->interactivePopGestureRecognizer()->delegate().lock();
    EXPECT_EQ(dynamic_cast<BaseNavigationController*>(delegate.get()), navigation.get());
}

TEST_F(BaseNavigationControllerTest, PlainScreensPopOnlyAboveTheRootAndWhenNoAnimationRuns) {
    EXPECT_FALSE(shouldBegin());
    push(ui::make<BaseController>());
    EXPECT_TRUE(shouldBegin());
    push(ui::make<BaseController>(), true);
    // Makes sure the refusal that follows comes from the animation, as three screens would
    // otherwise allow the pop.
    ASSERT_TRUE(navigation->transitionCoordinator());
    EXPECT_FALSE(shouldBegin());
    settle();
    EXPECT_TRUE(shouldBegin());
}

TEST_F(BaseNavigationControllerTest, TopScreenAdoptingTheProtocolAnswersAlone) {
    auto guarded = ui::make<GuardedScreen>(false);
    push(ui::make<BaseController>());
    push(guarded);
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    // With three screens and no animation the plain rule would say yes, so the refusal can only
    // come from the top screen.
    EXPECT_FALSE(shouldBegin());
    edgeSwipe();
    EXPECT_EQ(navigation->viewControllers().size(), 3u);

    // Allowed even while an animated push is still running.
    auto willing = ui::make<GuardedScreen>(true);
    push(willing, true);
    ASSERT_TRUE(navigation->transitionCoordinator() && navigation->transitionCoordinator()->isAnimated());
    EXPECT_TRUE(shouldBegin());
}

TEST_F(BaseNavigationControllerTest, RootAdoptingTheProtocolDecidesWhenAlone) {
    auto guardedRoot = ui::make<GuardedScreen>(true);
    navigation->setViewControllers({guardedRoot}, false);
    host.runTurns();
    // The screen's yes outweighs the depth rule even with a single controller on the stack.
    EXPECT_TRUE(shouldBegin());
    guardedRoot->canPop = false;
    EXPECT_FALSE(shouldBegin());
}

TEST_F(BaseNavigationControllerTest, EdgeSwipePopsUnlessItStartsOnASlider) {
    auto screen = ui::make<BaseController>();
    push(screen);
    auto slider = ui::make<ui::Slider>(gfx::Rect{0, 200, 300, 40});
    screen->view()->addSubview(slider);
    host.runTurns();

    // Height 220 falls on the slider, which covers 200 to 240 from the left edge, so both screens
    // stay. The same swipe at 500 starts below it and pops.
    edgeSwipe(220);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    edgeSwipe(500);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

} // namespace foundation
