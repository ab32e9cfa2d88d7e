/*
 * Drives the push-style dismissal animation on a simulated clock and reads where both screens are
 * at the start, halfway and at the end. The fixture builds a transition context around a
 * full-window container and records what the animator reports on completion. Further tests cover a
 * cancelled transition, a missing screen on either side, and the delegate that hands out animators
 * for dismissals but not for presentations.
 */
#include <foundation/PushDismissAnimationController.h>
#include <foundation/PushDismissTransitioningDelegate.h>

#include <testkit/ScreenTest.h>

#include <ui/Layer.h>
#include <ui/LayerState.h>
#include <ui/ViewController.h>
#include <ui/ViewControllerTransitionContext.h>
#include <ui/Window.h>

#include <optional>

namespace foundation {

namespace {

class PushDismissTest : public testkit::ScreenTest {
protected:
    // A transition in a full-window container with the dismissed screen in place.
    std::shared_ptr<ui::ViewControllerTransitionContext> makeContext(bool withFrom = true,
                                                                     bool withTo = true) {
        m_container = ui::make<ui::View>(window().bounds());
        window().addSubview(m_container);
        m_from = withFrom ? ui::make<ui::ViewController>() : nullptr;
        m_to = withTo ? ui::make<ui::ViewController>() : nullptr;
        // Only the outgoing screen is placed. The incoming view stays without a superview, so a
        // test can tell whether the animator added it.
        if (m_from) {
            m_from->view()->setFrame(m_container->bounds());
            m_container->addSubview(m_from->view());
        }
        ui::ViewControllerTransitionContext::Setup setup;
        setup.container = m_container;
        setup.from = m_from;
        setup.to = m_to;
        // Captures the fixture, so the context must not report completion after the fixture is
        // gone.
        setup.onComplete = [this](bool didComplete) { m_completed = didComplete; };
        return std::make_shared<ui::ViewControllerTransitionContext>(std::move(setup));
    }
    // Reads the presentation layer, which follows a running animation; the view's own frame holds
    // the value that was set.
    static gfx::Rect onScreen(const ui::View& view) { return view.layer()->presentation().frame(); }

    std::shared_ptr<ui::View> m_container;
    std::shared_ptr<ui::ViewController> m_from;
    std::shared_ptr<ui::ViewController> m_to;
    // Empty until the transition completes, which keeps "not finished yet" apart from "finished
    // with false".
    std::optional<bool> m_completed;
};

} // namespace

TEST_F(PushDismissTest, SlidesTheScreenUnderneathInFromTheRight) {
    const double w = 390, h = 844;
    auto context = makeContext();
    PushDismissAnimationController animator;
    EXPECT_EQ(animator.transitionDuration(*context), 0.25);
    animator.animateTransition(context);

    auto from = m_from->view();
    auto to = m_to->view();
    EXPECT_EQ(m_container->subviews().back(), to) << "on top";
    EXPECT_EQ(onScreen(*to), (gfx::Rect{w, 0, w, h}));
    EXPECT_EQ(onScreen(*from), (gfx::Rect{0, 0, w, h}));

    // Half the time: both past halfway (ease-out), neither at its end.
    advance(0.125);
    // The incoming screen travels from 390 to 0, so past halfway means below 195. The outgoing one
    // travels a quarter of the width, from 0 to -97.5, so past halfway means below -48.75.
    const double toX = onScreen(*to).x();
    const double fromX = onScreen(*from).x();
    EXPECT_LT(toX, w / 2);
    EXPECT_GT(toX, 0);
    EXPECT_LT(fromX, -w / 8);
    EXPECT_GT(fromX, -w / 4);
    // Tests that the optional is still empty, not that it holds false.
    EXPECT_FALSE(m_completed);

    advance(0.125);
    runTurns();
    EXPECT_EQ(from->frame(), (gfx::Rect{-w / 4, 0, w, h}));
    EXPECT_EQ(from->superview(), nullptr) << "removed at the end";
    EXPECT_EQ(to->frame(), m_container->bounds());
    EXPECT_EQ(onScreen(*to), m_container->bounds());
    ASSERT_TRUE(m_completed);
    EXPECT_TRUE(*m_completed);
}

TEST_F(PushDismissTest, CancelledTransitionCompletesWithFalse) {
    auto context = makeContext();
    context->setInteractive(true);
    // Cancelled before the animation starts. The animator still has to finish, and must report the
    // cancellation instead of a plain true.
    context->cancelInteractiveTransition();
    PushDismissAnimationController animator;
    animator.animateTransition(context);
    settle();
    ASSERT_TRUE(m_completed);
    EXPECT_FALSE(*m_completed);
}

TEST_F(PushDismissTest, MissingViewsCompleteAtOnce) {
    for (auto [withFrom, withTo] : {std::pair{false, true}, std::pair{true, false}}) {
        m_completed.reset();
        auto context = makeContext(withFrom, withTo);
        PushDismissAnimationController animator;
        animator.animateTransition(context);
        // No time has been advanced, so completion has to come from within animateTransition()
        // itself.
        ASSERT_TRUE(m_completed);
        EXPECT_TRUE(*m_completed);
        if (m_to) {
            EXPECT_EQ(m_to->view()->superview(), nullptr) << "nothing was added";
        }
        // The next makeContext() call replaces m_container, so the old container must leave the
        // window while it can still be reached here.
        m_container->removeFromSuperview();
    }
}

TEST_F(PushDismissTest, DelegateAnimatesDismissalsOnly) {
    PushDismissTransitioningDelegate delegate;
    auto presented = ui::make<ui::ViewController>();
    auto presenting = ui::make<ui::ViewController>();
    auto first = delegate.animationControllerForDismissed(*presented);
    auto second = delegate.animationControllerForDismissed(*presented);
    ASSERT_TRUE(first);
    EXPECT_NE(first, second) << "a new animator for every dismissal";
    EXPECT_NE(dynamic_cast<PushDismissAnimationController*>(first.get()), nullptr);
    EXPECT_EQ(delegate.animationControllerForPresented(*presented, *presenting, *presenting), nullptr);
}

} // namespace foundation
