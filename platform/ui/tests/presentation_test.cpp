/*
 * Presents and dismisses screens in one window and checks where they sit, which controllers are
 * linked and in what order the appearance calls arrive. The recording controllers of a test write
 * to one shared log, cleared before the steps whose calls are compared. A transitioning delegate
 * supplies a custom animator and, when a test sets one, an interaction controller. Animated
 * changes settle only after the test calls advance or turn, which lets it look at the state half
 * way as well as at the end.
 */
#include "support/ControllerLog.h"
#include "support/UiTest.h"
#include <testkit/Pixels.h>

#include <ui/Layer.h>
#include <ui/PercentDrivenInteractiveTransition.h>
#include <ui/ProgressHUD.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/ViewControllerAnimatedTransitioning.h>
#include <ui/ViewControllerTransitionContext.h>
#include <ui/ViewControllerTransitioningDelegate.h>
#include <ui/Window.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testkit;

namespace {

using Calls = std::vector<std::string>;
using Style = ui::ModalPresentationStyle;
using Key = ui::ViewControllerTransitionContext::Key;

// Slides the dismissed screen left by a quarter width while the one beneath
// comes in from the right, as a pop would; places a presented screen in the
// lower half of the container.
class HalfAndPopAnimator : public ui::ViewControllerAnimatedTransitioning {
public:
    // Set by the delegate just before it hands the animator out; it picks the branch
    // animateTransition takes.
    bool presenting{true};
    // One entry for each transition that ended: true if it completed, false if it was cancelled.
    std::vector<bool> ended;

    double transitionDuration(const ui::ViewControllerTransitionContext&) const override { return 0.25; }
    // Presenting completes inside the call, with no animation. Dismissing places both views,
    // starts the slide and reports completion from the animation's end block.
    void animateTransition(const std::shared_ptr<ui::ViewControllerTransitionContext>& context) override {
        auto& container = context->containerView();
        double w = container.bounds().width();
        double h = container.bounds().height();
        if (presenting) {
            auto to = context->view(Key::To);
            to->setFrame({0, h / 2, w, h / 2});
            container.addSubview(to);
            context->completeTransition(true);
            return;
        }
        auto from = context->view(Key::From);
        auto to = context->view(Key::To);
        // A full-screen presentation took this view out of the window, so it must go back into the
        // container before its slide can show.
        container.addSubview(to);
        to->setFrame({w, 0, w, h});
        // The change block captures locals by reference and so relies on running before animate
        // returns. The end block runs later, so it holds the context and the leaving view by
        // value.
        ui::View::animate(
            0.25,
            [&] {
                from->setFrame({-0.25 * w, 0, w, h});
                to->setFrame(container.bounds());
            },
            [context, from](bool) {
                from->removeFromSuperview();
                context->completeTransition(!context->transitionWasCancelled());
            });
    }
    void animationEnded(bool completed) override { ended.push_back(completed); }
    void updateInteractiveTransition(ui::ViewControllerTransitionContext& context, double progress) override {
        auto from = context.view(Key::From);
        // Progress is applied to the initial frame, not the current one, so repeated updates don't
        // add up: with a height of 844, 0.5 puts the top at 422 however often it is sent.
        gfx::Rect start = context.initialFrame(*context.viewController(Key::From));
        from->setFrame(start.offsetBy(0, start.height() * progress));
    }
};

class TransitioningDelegate : public ui::ViewControllerTransitioningDelegate {
public:
    // One animator serves both directions, so its presenting flag has to be set again every time
    // it is handed out.
    std::shared_ptr<HalfAndPopAnimator> animator = std::make_shared<HalfAndPopAnimator>();
    // Asked for when a dismissal starts, so a test must set it before calling dismiss. While null,
    // the delegate offers no interaction.
    std::shared_ptr<ui::PercentDrivenInteractiveTransition> interaction;
    // Affects presenting only; the dismissal method returns the animator whatever this says.
    bool customPresentation{false};

    std::shared_ptr<ui::ViewControllerAnimatedTransitioning>
    animationControllerForPresented(ui::ViewController&, ui::ViewController&, ui::ViewController&) override {
        if (!customPresentation)
            return nullptr;
        animator->presenting = true;
        return animator;
    }
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning>
    animationControllerForDismissed(ui::ViewController&) override {
        animator->presenting = false;
        return animator;
    }
    std::shared_ptr<ui::ViewControllerInteractiveTransitioning>
    interactionControllerForDismissal(ui::ViewControllerAnimatedTransitioning&) override {
        return interaction;
    }
};

} // namespace

class PresentationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // At scale 1 a point is one pixel, so the rendered frame can be probed at the same
        // coordinates the layout uses.
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        window->setSafeAreaInsets({47, 0, 34, 0});
        log = std::make_shared<ControllerLog>();
        root = controller("root");
        window->setRootViewController(root);
        // Drops whatever was logged while the root screen was installed, so a test starts with an
        // empty log.
        log->clear();
    }
    // Every controller made here shares the fixture's log, which is what makes the order of calls
    // between different screens comparable.
    std::shared_ptr<RecordingController> controller(const std::string& name) {
        return ui::make<RecordingController>(name, log);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ControllerLog> log;
    std::shared_ptr<RecordingController> root;
};

TEST_F(PresentationTest, FullScreenPresentAndDismissCallInPlatformOrder) {
    // The first three calls come when the transition starts and the last two when it ends. The
    // animated pass checks that split by comparing the first three before time moves on.
    const Calls presentOrder{"root.viewWillDisappear", "modal.viewWillAppear", "modal.viewIsAppearing",
                             "root.viewDidDisappear", "modal.viewDidAppear"};
    const Calls dismissOrder{"modal.viewWillDisappear", "root.viewWillAppear", "root.viewIsAppearing",
                             "modal.viewDidDisappear", "root.viewDidAppear"};
    // Both passes use the same root, so the second also shows that a dismissal leaves it able to
    // present again.
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "immediate");
        log->clear();
        auto modal = controller("modal");
        modal->setModalPresentationStyle(Style::FullScreen);
        int presented = 0;
        root->present(modal, animated, [&] { presented++; });
        EXPECT_EQ(root->presentedViewController(), modal.get());
        EXPECT_EQ(modal->presentingViewController(), root.get());
        if (animated) {
            // Until the slide ends only the will-calls (and is-appearing) came.
            EXPECT_EQ(log->appearance(), Calls(presentOrder.begin(), presentOrder.begin() + 3));
            EXPECT_EQ(presented, 0);
            EXPECT_TRUE(modal->isBeingPresented());
            advance(1);
        }
        EXPECT_EQ(log->appearance(), presentOrder);
        EXPECT_EQ(presented, 1);
        EXPECT_EQ(modal->sizeWhenAppearing, (gfx::Size{390, 844}));
        EXPECT_EQ(modal->view()->frame(), window->bounds());
        // The covered screen has left the window.
        EXPECT_EQ(root->view()->window(), nullptr);

        log->clear();
        int dismissed = 0;
        modal->dismiss(animated, [&] { dismissed++; });
        if (animated) {
            EXPECT_EQ(log->appearance(), Calls(dismissOrder.begin(), dismissOrder.begin() + 3));
            EXPECT_EQ(dismissed, 0);
            advance(1);
        }
        EXPECT_EQ(log->appearance(), dismissOrder);
        EXPECT_EQ(dismissed, 1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(modal->presentingViewController(), nullptr);
        EXPECT_EQ(modal->view()->superview(), nullptr);
        ASSERT_EQ(window->subviews().size(), 1u);
        EXPECT_EQ(window->subviews()[0], root->view());
        EXPECT_EQ(root->sizeWhenAppearing, (gfx::Size{390, 844}));
    }
}

// The presenter gets appearance calls exactly when the style takes its view out of the window;
// under a sheet or an over-full-screen style it stays and hears nothing.
TEST_F(PresentationTest, StylesDecideWhereThePresentedScreenSitsAndWhetherThePresenterStays) {
    struct Case {
        Style style;
        gfx::Rect frame;
        bool presenterStays;
    };
    // With the top inset of 47 set in SetUp this is 57, which leaves the sheet 844 - 57 = 787
    // points high.
    const double sheetTop = 47 + 10; // below the safe area, with a gap
    const Case cases[] = {
        {Style::FullScreen, {0, 0, 390, 844}, false},
        {Style::OverFullScreen, {0, 0, 390, 844}, true},
        {Style::PageSheet, {0, sheetTop, 390, 844 - sheetTop}, true},
        {Style::Automatic, {0, sheetTop, 390, 844 - sheetTop}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        log->clear();
        auto modal = controller("modal");
        modal->setModalPresentationStyle(c.style);
        root->present(modal, true);
        advance(1);
        EXPECT_EQ(modal->view()->frame(), c.frame);
        EXPECT_EQ(modal->sizeWhenAppearing, c.frame.size);
        EXPECT_EQ(root->view()->window() != nullptr, c.presenterStays);
        Calls rootCalls;
        // The presented screen logs its own calls in every case, so only the root's are picked
        // out.
        for (auto& call : log->appearance())
            if (call.starts_with("root."))
                rootCalls.push_back(call);
        EXPECT_EQ(rootCalls.empty(), c.presenterStays);
        // Dismissed at once, so that the next case starts with the root back in the window.
        modal->dismiss(false);
        EXPECT_EQ(root->view()->window(), window.get());
    }
}

TEST_F(PresentationTest, CustomPresentationKeepsThePresenterDrawnBeneath) {
    root->view()->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
    auto delegate = std::make_shared<TransitioningDelegate>();
    delegate->customPresentation = true;
    auto modal = controller("modal");
    modal->view()->setBackgroundColor(gfx::Color::rgb(0, 0, 1));
    modal->setModalPresentationStyle(Style::Custom);
    modal->setTransitioningDelegate(delegate);
    root->present(modal, true);
    // The custom animator completes without animating, so no time has to pass before viewDidAppear
    // is logged.
    turn();
    EXPECT_EQ(log->appearance(),
              (Calls{"modal.viewWillAppear", "modal.viewIsAppearing", "modal.viewDidAppear"}));
    // The animator puts the presented view's top at 844 / 2 = 422, so rows 200 and 700 fall on
    // either side of the edge.
    auto frame = window->render();
    EXPECT_TRUE(pixelNear(*frame, 195, 200, Pixel{255, 0, 0, 255})); // the presenter, upper half
    EXPECT_TRUE(pixelNear(*frame, 195, 700, Pixel{0, 0, 255, 255})); // the custom screen, lower half
}

TEST_F(PresentationTest, CustomDismissalAnimatorMovesTheOldScreenLeft) {
    auto delegate = std::make_shared<TransitioningDelegate>();
    auto modal = controller("modal");
    modal->setModalPresentationStyle(Style::FullScreen);
    modal->setTransitioningDelegate(delegate);
    root->present(modal, false);
    bool done = false;
    modal->dismiss(true, [&] { done = true; });
    // The frames already hold their end values while the slide is still running, here -97.5 for
    // the left edge; the completion has to wait for the animation.
    EXPECT_EQ(modal->view()->frame(), (gfx::Rect{-0.25 * 390, 0, 390, 844}));
    EXPECT_EQ(root->view()->frame(), window->bounds());
    EXPECT_FALSE(done);
    // Just past the animator's 0.25 seconds.
    advance(0.3);
    EXPECT_TRUE(done);
    // The screen was presented without animation, so the dismissal is the one transition this
    // animator took part in.
    EXPECT_EQ(delegate->animator->ended, std::vector<bool>{true});
    EXPECT_EQ(modal->view()->superview(), nullptr);
}

TEST_F(PresentationTest, InteractiveDismissalCanBeCancelledHalfWayAndFinishedLater) {
    auto delegate = std::make_shared<TransitioningDelegate>();
    auto modal = controller("modal");
    modal->setModalPresentationStyle(Style::FullScreen);
    modal->setTransitioningDelegate(delegate);
    root->present(modal, false);

    // Set only now, after presenting, so that the next dismissal is driven by hand through update,
    // cancel and finish.
    delegate->interaction = std::make_shared<ui::PercentDrivenInteractiveTransition>();
    log->clear();
    bool done = false;
    modal->dismiss(true, [&] { done = true; });
    EXPECT_TRUE(delegate->interaction->isRunning());
    delegate->interaction->update(0.5);
    EXPECT_DOUBLE_EQ(modal->view()->frame().minY(), 422);
    // Cancelling brings the screen back to its full frame and keeps it presented; the dismissal's
    // completion doesn't run.
    delegate->interaction->cancel();
    advance(1);
    EXPECT_FALSE(done);
    EXPECT_EQ(root->presentedViewController(), modal.get());
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    EXPECT_EQ(root->view()->window(), nullptr); // covered again
    // The first three calls are the dismissal starting. The rest undo it: the root, which had
    // begun to appear, is told it disappears again, and the modal gets a full round of appearing
    // calls.
    EXPECT_EQ(log->appearance(),
              (Calls{"modal.viewWillDisappear", "root.viewWillAppear", "root.viewIsAppearing",
                     "modal.viewWillAppear", "root.viewWillDisappear", "root.viewDidDisappear",
                     "modal.viewIsAppearing", "modal.viewDidAppear"}));
    EXPECT_EQ(delegate->animator->ended, std::vector<bool>{false});

    // The same interaction object drives a second dismissal, so a cancelled run must leave it
    // usable.
    modal->dismiss(true, [&] { done = true; });
    delegate->interaction->update(0.8);
    delegate->interaction->finish();
    advance(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
}

// Covers who becomes the presenter, what a second request gets, and how a chain comes down. The
// screens use an over-full-screen style, so the root's view stays in the window and the child's
// view with it.
TEST_F(PresentationTest, PresentingTwiceIsRefusedAndChainsDismissFromBelow) {
    auto inner = controller("inner");
    root->addChild(inner);
    root->view()->addSubview(inner->view());
    inner->didMove(root.get());

    // A child presents on behalf of its outermost parent.
    auto first = controller("first");
    first->setModalPresentationStyle(Style::OverFullScreen);
    inner->present(first, false);
    EXPECT_EQ(root->presentedViewController(), first.get());
    EXPECT_EQ(first->presentingViewController(), root.get());

    auto refused = controller("refused");
    bool refusedCompleted = false;
    // The root already presents a screen, so this request is dropped: the first link stays as it
    // was and the completion isn't called.
    root->present(refused, false, [&] { refusedCompleted = true; });
    EXPECT_FALSE(refusedCompleted);
    EXPECT_EQ(root->presentedViewController(), first.get());

    auto second = controller("second");
    second->setModalPresentationStyle(Style::OverFullScreen);
    // The topmost screen has nothing above it yet, so it may present; the chain is now root,
    // first, second.
    first->present(second, false);
    EXPECT_EQ(first->presentedViewController(), second.get());

    // Dismissing from the bottom takes everything above with it.
    bool done = false;
    // Called on the root, which is not itself presented, so it removes what stands above it. One
    // completion covers both screens.
    root->dismiss(true, [&] { done = true; });
    advance(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_EQ(second->view()->window(), nullptr);
    EXPECT_EQ(first->view()->window(), nullptr);

    // Nothing to dismiss: the completion still runs.
    bool nothing = false;
    root->dismiss(false, [&] { nothing = true; });
    EXPECT_TRUE(nothing);
}

// A refused request must leave no link on either side, or the controllers would report a
// presentation that isn't on screen.
TEST_F(PresentationTest, ControllerOutsideAWindowCannotPresent) {
    auto loose = controller("loose");
    auto modal = controller("modal");
    loose->present(modal, false);
    EXPECT_EQ(loose->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
}

// Work that finishes while its screen leaves (a save's alert, say) must not leave a screen behind.
TEST_F(PresentationTest, AScreenBeingDismissedCannotPresent) {
    for (bool fromChild : {false, true}) {
        SCOPED_TRACE(fromChild ? "a child of the leaving screen" : "the leaving screen");
        auto page = controller("page");
        page->setModalPresentationStyle(Style::FullScreen);
        root->present(page, false);
        // The screen that makes the late request: the leaving page itself, or a child whose
        // request would go to the page as its outermost parent. That is why the page's link is
        // checked in both passes.
        std::shared_ptr<RecordingController> asking = page;
        if (fromChild) {
            asking = controller("child");
            page->addChild(asking);
            page->view()->addSubview(asking->view());
            asking->didMove(page.get());
        }
        // Animated, so that the page is still on its way out when the request arrives; dismissed
        // at once, it would already be gone.
        root->dismiss(true);
        ASSERT_TRUE(page->isBeingDismissed());
        auto late = controller("late");
        late->setModalPresentationStyle(Style::OverFullScreen);
        asking->present(late, false);
        EXPECT_EQ(page->presentedViewController(), nullptr);
        EXPECT_EQ(late->presentingViewController(), nullptr);
        // Lets the slide finish, to show that the late screen doesn't turn up after the page has
        // left either.
        advance(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(page->view()->window(), nullptr);
        EXPECT_EQ(late->view()->window(), nullptr);
        // Once it is gone, nothing of it is left above the root screen.
        ASSERT_EQ(window->subviews().size(), 1u);
        EXPECT_EQ(window->subviews()[0].get(), root->view().get());
    }
}

// Subviews are drawn in order, so the last one is on top. The toast must stay last whether the
// screen arrives at once, slides in or is added by the custom animator.
TEST_F(PresentationTest, AToastUpWhenAScreenIsPresentedStaysAboveIt) {
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<TransitioningDelegate>();
    delegate->customPresentation = true;
    struct Case {
        const char* name;
        bool animated;
        bool customAnimator;
    };
    const Case cases[] = {{"at once", false, false}, {"sliding up", true, false}, {"custom", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ProgressHUD::showError("Download failed");
        auto hud = ui::ProgressHUD::current();
        ASSERT_TRUE(hud);
        auto modal = controller("modal");
        if (c.customAnimator) {
            modal->setModalPresentationStyle(Style::Custom);
            modal->setTransitioningDelegate(delegate);
        }
        root->present(modal, c.animated);
        ASSERT_EQ(modal->view()->window(), window.get());
        // Checked before time moves on, so a toast covered while the slide runs and raised
        // afterwards would fail.
        EXPECT_EQ(window->subviews().back().get(), hud.get());
        advance(1);
        turn(2);
        // Takes down both the screen and the toast, and lets their endings run, so that the next
        // case starts with neither.
        root->dismiss(false);
        ui::ProgressHUD::dismiss();
        advance(1);
        turn(2);
    }
}
