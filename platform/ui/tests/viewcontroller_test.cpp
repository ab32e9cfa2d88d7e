/*
 * Checks the life of view controllers: loading, appearance, layout hooks, parent and child links,
 * traits, preferred size and snapshots. The recording controllers write their hook calls, under
 * the name each was given, into one shared log, so a single list shows the order across several
 * controllers. Tests clear the log just before the step they examine. Some compare the whole log,
 * others just its appearance calls, which leaves out loading and parent moves.
 */
#include "support/ControllerLog.h"
#include "support/UiTest.h"
#include <testkit/Pixels.h>

#include <ui/NavigationController.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testkit;

namespace {

using Calls = std::vector<std::string>;

// A view that notes its own layout between the controller's layout hooks.
class NotingView : public ui::View {
public:
    explicit NotingView(std::shared_ptr<ControllerLog> log) : m_log(std::move(log)) {}

protected:
    // The entry carries no controller name, so it stands apart from the controller's own hooks
    // around it.
    void layoutSubviews() override { m_log->calls.push_back("view.layoutSubviews"); }

private:
    std::shared_ptr<ControllerLog> m_log;
};

class CustomViewController : public RecordingController {
public:
    using RecordingController::RecordingController;
    // Must be set before the view is first asked for: loadView hands it to the view, whose
    // layoutSubviews uses it without a null check.
    std::shared_ptr<ControllerLog> sharedLog;
    void loadView() override { setView(ui::make<NotingView>(sharedLog)); }
};

class SizeWatcher : public ui::ViewController {
public:
    std::vector<gfx::Size> reported;
    // Reads the size back from the child, so an entry also shows that the new value was stored
    // before the parent was told.
    void preferredContentSizeDidChange(ui::ViewController& child) override {
        reported.push_back(child.preferredContentSize());
    }
};

} // namespace

class ViewControllerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 3.0);
        log = std::make_shared<ControllerLog>();
    }
    // Controllers made here share the fixture's log; with a log each, the order between two of
    // them could not be compared.
    std::shared_ptr<RecordingController> controller(const std::string& name) {
        return ui::make<RecordingController>(name, log);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ControllerLog> log;
};

TEST_F(ViewControllerTest, ViewIsMadeOnFirstUseAndLoadedOnce) {
    auto a = controller("a");
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_TRUE(log->calls.empty());
    auto view = a->view();
    ASSERT_TRUE(view);
    EXPECT_TRUE(a->isViewLoaded());
    // Asks a second time on purpose: the same view must come back, and the log must still hold a
    // single viewDidLoad.
    EXPECT_EQ(a->view(), view);
    EXPECT_EQ(log->calls, Calls{"a.viewDidLoad"});
    // The view answers to its controller in the responder chain.
    EXPECT_EQ(view->nextResponder(), a.get());
}

TEST_F(ViewControllerTest, RootControllerAppearsWithTheWindowSizeAndHandsOverWhenReplaced) {
    auto a = controller("a");
    window->setRootViewController(a);
    EXPECT_EQ(log->appearance(), (Calls{"a.viewWillAppear", "a.viewIsAppearing", "a.viewDidAppear"}));
    // The view already has the window's size while it is appearing, so a controller can rely on it
    // in that hook.
    EXPECT_EQ(a->sizeWhenAppearing, (gfx::Size{390, 844}));
    EXPECT_EQ(a->view()->window(), window.get());
    EXPECT_EQ(a->appearanceState(), ui::ViewController::AppearanceState::Appeared);
    EXPECT_EQ(a->nextResponder(), window.get());

    log->clear();
    auto b = controller("b");
    window->setRootViewController(b);
    // The two sequences interleave: the old controller's viewDidDisappear waits until the new one
    // is appearing, and the new one's viewDidAppear comes last.
    EXPECT_EQ(log->appearance(), (Calls{"a.viewWillDisappear", "b.viewWillAppear", "b.viewIsAppearing",
                                        "a.viewDidDisappear", "b.viewDidAppear"}));
    EXPECT_EQ(a->view()->window(), nullptr);
    EXPECT_EQ(window->rootViewController(), b);
}

TEST_F(ViewControllerTest, LayoutHooksSurroundTheViewsOwnLayout) {
    auto custom = ui::make<CustomViewController>("c", log);
    custom->sharedLog = log;
    window->setRootViewController(custom);
    log->clear();
    custom->view()->setFrame({0, 0, 200, 300}); // a size change asks for layout
    // One turn must be enough for the requested layout, and it must run just once, since the whole
    // log is compared.
    turn();
    EXPECT_EQ(log->calls,
              (Calls{"c.viewWillLayoutSubviews", "view.layoutSubviews", "c.viewDidLayoutSubviews"}));
}

TEST_F(ViewControllerTest, ChildrenFollowTheirParentAndManageThemselvesWhenMovedByHand) {
    auto parent = controller("parent");
    auto inView = controller("inView");
    // addChild sends willMoveToParent by itself, while didMove is called by hand once the view is
    // in place.
    parent->addChild(inView);
    // Since C++17 the object before the arrow is evaluated ahead of the arguments, so parent loads
    // its view before inView does, as the expected log says.
    parent->view()->addSubview(inView->view());
    inView->didMove(parent.get());
    EXPECT_EQ(log->calls, (Calls{"inView.willMoveToParent", "parent.viewDidLoad", "inView.viewDidLoad",
                                 "inView.didMoveToParent"}));
    EXPECT_EQ(inView->parent(), parent.get());

    // A child whose view is inside the parent's hears after the parent.
    log->clear();
    window->setRootViewController(parent);
    EXPECT_EQ(log->appearance(),
              (Calls{"parent.viewWillAppear", "inView.viewWillAppear", "parent.viewIsAppearing",
                     "inView.viewIsAppearing", "parent.viewDidAppear", "inView.viewDidAppear"}));

    // Added to a parent already on screen, a child appears by itself ...
    log->clear();
    auto late = controller("late");
    parent->addChild(late);
    parent->view()->addSubview(late->view());
    late->didMove(parent.get());
    EXPECT_EQ(log->appearance(),
              (Calls{"late.viewWillAppear", "late.viewIsAppearing", "late.viewDidAppear"}));

    // ... and disappears when its view is taken out.
    log->clear();
    // Leaving mirrors joining: here willMove is called by hand and removeFromParent sends the
    // closing didMoveToNil. The disappearance in between comes from taking the view out.
    late->willMove(nullptr);
    late->view()->removeFromSuperview();
    late->removeFromParent();
    EXPECT_EQ(log->calls, (Calls{"late.willMoveToNil", "late.viewWillDisappear", "late.viewDidDisappear",
                                 "late.didMoveToNil"}));
    EXPECT_EQ(late->parent(), nullptr);
    EXPECT_EQ(parent->children().size(), 1u);

    // A child that is not shown hears nothing when the parent goes.
    log->clear();
    auto hidden = controller("hidden");
    // Linked as a child only; its view is not put under the parent's, so it has no appearance to
    // end.
    parent->addChild(hidden);
    window->setRootViewController(nullptr);
    EXPECT_EQ(log->appearance(), (Calls{"parent.viewWillDisappear", "inView.viewWillDisappear",
                                        "parent.viewDidDisappear", "inView.viewDidDisappear"}));
}

TEST_F(ViewControllerTest, AddingAChildMovesItFromItsOldParent) {
    auto first = controller("first");
    auto second = controller("second");
    auto child = controller("child");
    first->addChild(child);
    // There is no removeFromParent call first: adding to the new parent also takes the child out
    // of the old parent's list.
    second->addChild(child);
    EXPECT_TRUE(first->children().empty());
    ASSERT_EQ(second->children().size(), 1u);
    EXPECT_EQ(child->parent(), second.get());
    // A controller cannot be its own child.
    child->addChild(child);
    // The call leaves the list empty, so the controller does not end up beneath itself.
    EXPECT_TRUE(child->children().empty());
}

TEST_F(ViewControllerTest, TraitChangesAndStyleOverridesReachControllers) {
    auto a = controller("a");
    window->setRootViewController(a);
    log->clear();
    window->setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ(log->calls, Calls{"a.traitCollectionDidChange"});
    EXPECT_EQ(a->traitCollection().userInterfaceStyle, gfx::UserInterfaceStyle::Dark);

    // An override set before the view exists applies once it is loaded.
    auto b = controller("b");
    b->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    // The controller answers with its override even though it has neither a parent nor a loaded
    // view yet.
    EXPECT_EQ(b->traitCollection().userInterfaceStyle, gfx::UserInterfaceStyle::Light);
    a->addChild(b);
    a->view()->addSubview(b->view());
    // The window is dark at this point, so Light can only come from b's override.
    EXPECT_EQ(b->view()->traitCollection().userInterfaceStyle, gfx::UserInterfaceStyle::Light);
    log->clear();
    // For a this is a change from Dark back to Light. b has been Light all along, so it must not
    // be told of a change.
    window->setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    EXPECT_EQ(log->calls, Calls{"a.traitCollectionDidChange"}); // b kept its own style
}

TEST_F(ViewControllerTest, PreferredContentSizeChangesAreReportedToTheParent) {
    auto parent = ui::make<SizeWatcher>();
    auto child = controller("child");
    parent->addChild(child);
    child->setPreferredContentSize({300, 200});
    // Setting an equal size again is not a change, so the parent must hear of it once for the two
    // calls.
    child->setPreferredContentSize({300, 200});
    EXPECT_EQ(parent->reported, std::vector<gfx::Size>{(gfx::Size{300, 200})});
}

TEST_F(ViewControllerTest, NavigationControllerIsFoundThroughParents) {
    auto inner = controller("inner");
    auto screen = controller("screen");
    auto navigation = ui::make<ui::NavigationController>(screen);
    // inner is now two levels below the navigation controller, so finding it takes more than a
    // look at the direct parent.
    screen->addChild(inner);
    EXPECT_EQ(inner->navigationController(), navigation.get());
    EXPECT_EQ(screen->navigationController(), navigation.get());
    // The search leaves out the controller it starts from, so a navigation controller does not
    // find itself.
    EXPECT_EQ(navigation->navigationController(), nullptr);
}

TEST_F(ViewControllerTest, SnapshotViewKeepsThePictureOfTheScreenAsItWas) {
    auto a = controller("a");
    window->setRootViewController(a);
    auto& screen = a->view();
    screen->setBackgroundColor(gfx::Color::rgb(0, 0, 1));
    auto badge = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
    badge->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
    screen->addSubview(badge);

    // Taken while the background is blue and the red badge is in place. The pixel checks below
    // look for these two colours after both are gone from the screen.
    auto picture = screen->snapshotView();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bounds().size, screen->bounds().size);
    EXPECT_EQ(picture->center(), screen->center());
    // The badge is in the picture as pixels, not as a subview.
    EXPECT_TRUE(picture->subviews().empty());

    // The screen changes beneath the picture laid over it.
    screen->setBackgroundColor(gfx::Color::rgb(0, 1, 0));
    badge->removeFromSuperview();
    // Added after the root view, so it lies on top; with the same size and centre it covers the
    // screen exactly.
    window->addSubview(picture);
    auto frame = window->render();
    // (50, 50) falls on the removed badge and must still be red; (200, 400) falls outside it and
    // must show the old blue.
    EXPECT_TRUE(pixelNear(*frame, 50, 50, Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(*frame, 200, 400, Pixel{0, 0, 255, 255}));
    picture->removeFromSuperview();
    // Without the picture the green shows, which proves that the screen did change and that the
    // picture was hiding it.
    EXPECT_TRUE(pixelNear(*window->render(), 200, 400, Pixel{0, 255, 0, 255}));
}
