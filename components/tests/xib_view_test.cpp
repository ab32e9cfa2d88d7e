/*
 * Checks that a XibView loads its content from the interface registered under its class's name,
 * connects outlets and keeps the content in step with its own size and safe area. The fixture
 * registers builders in the shared registry before each test; making a view then runs the matching
 * builder with that view as owner. The small subclasses below differ mainly in the interface they
 * find, which may be complete, unsuitable, empty or absent.
 */
#include <components/XibView.h>

#include <host/HeadlessHost.h>

#include <ui/InterfaceRegistry.h>
#include <ui/Layer.h>

#include <gtest/gtest.h>

namespace {

class Panel : public XibView {
public:
    std::shared_ptr<ui::View> badge;
    // Whether the outlet was connected when the subclass's own set-up went on.
    bool badgeReadyInSetup{false};
    // Set-up must reach this override, which a virtual call from the base class's constructor
    // would not do.
    int setupCalls{0};

protected:
    void setupUI() override {
        // The base call comes first because it loads the interface; before it, `badge` would still
        // be null.
        XibView::setupUI();
        ++setupCalls;
        badgeReadyInSetup = badge != nullptr;
    }
};

// Adds no code of its own: its name alone should select the second interface, not its parent's.
class SubPanel : public Panel {};
class Bare : public XibView {};
class LayerFirst : public XibView {};
class Empty : public XibView {};

// An interface: a content view tagged `tag` holding a badge connected to the owner's outlet.
ui::InterfaceRegistry::Builder panelInterface(int tag) {
    return [tag](ui::Object* owner) -> std::vector<std::shared_ptr<ui::Object>> {
        // The 10 by 10 size differs from the frames used in the tests, so a content view that was
        // never resized is noticed.
        auto content = ui::make<ui::View>(gfx::Rect{0, 0, 10, 10});
        content->setTag(tag);
        auto badge = ui::make<ui::View>(gfx::Rect{1, 1, 4, 4});
        content->addSubview(badge);
        // Connects the outlet for Panel and classes derived from it; for another owner the cast
        // gives null and the step is skipped.
        if (auto* panel = dynamic_cast<Panel*>(owner))
            panel->badge = badge;
        // Only the top-level object is returned; the badge is kept by its superview.
        return {content};
    };
}

class XibViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& registry = ui::InterfaceRegistry::shared();
        registry.registerInterface("Panel", panelInterface(1));
        registry.registerInterface("SubPanel", panelInterface(2));
        registry.registerInterface("LayerFirst", [](ui::Object*) -> std::vector<std::shared_ptr<ui::Object>> {
            // The first object is a layer, so it can't serve as the content view, and the view
            // after it must not be taken instead.
            return {ui::make<ui::Layer>(), ui::make<ui::View>()};
        });
        registry.registerInterface("Empty",
                                   [](ui::Object*) { return std::vector<std::shared_ptr<ui::Object>>{}; });
    }
    // The registry is shared by the whole process, so names left in it would carry over into later
    // tests.
    void TearDown() override {
        for (const char* name : {"Panel", "SubPanel", "LayerFirst", "Empty"})
            ui::InterfaceRegistry::shared().unregisterInterface(name);
    }

    host::HeadlessHost host{{390, 844}, 2};
};

} // namespace

TEST_F(XibViewTest, EachClassLoadsItsOwnInterfaceWithOutletsConnected) {
    auto panel = ui::make<Panel>();
    auto sub = ui::make<SubPanel>();
    // The casts give both elements the type Panel*, which the braced list needs; `panel` and `sub`
    // keep the objects alive.
    for (auto* view : {static_cast<Panel*>(panel.get()), static_cast<Panel*>(sub.get())}) {
        ASSERT_TRUE(view->mainContentView());
        // One direct subview means the content was added once; the badge sits a level lower,
        // inside it.
        EXPECT_EQ(view->subviews().size(), 1u);
        EXPECT_EQ(view->mainContentView()->superview(), view);
        EXPECT_EQ(view->setupCalls, 1);
        EXPECT_TRUE(view->badgeReadyInSetup);
        ASSERT_TRUE(view->badge);
        EXPECT_TRUE(view->badge->isDescendant(*view->mainContentView()));
    }
    EXPECT_EQ(panel->mainContentView()->tag(), 1);
    EXPECT_EQ(sub->mainContentView()->tag(), 2);
}

TEST_F(XibViewTest, MissingOrUnsuitableInterfaceLeavesTheViewEmpty) {
    const std::vector<std::shared_ptr<XibView>> views{ui::make<Bare>(), ui::make<LayerFirst>(),
                                                      ui::make<Empty>()};
    for (const auto& view : views) {
        EXPECT_EQ(view->mainContentView(), nullptr) << view->className();
        EXPECT_TRUE(view->subviews().empty()) << view->className();
    }
}

TEST_F(XibViewTest, ContentFollowsTheBoundsAtTheNextLayout) {
    auto panel = ui::make<Panel>();
    host.window().addSubview(panel);
    panel->setFrame({20, 30, 100, 50});
    host.runTurns();
    EXPECT_EQ(panel->mainContentView()->frame(), (gfx::Rect{0, 0, 100, 50}));

    // Resizing through the bounds instead of the frame must reach the content as well.
    panel->setBounds({0, 0, 240, 80});
    host.runTurns();
    EXPECT_EQ(panel->mainContentView()->frame(), (gfx::Rect{0, 0, 240, 80}));
}

TEST_F(XibViewTest, SafeAreaComesFromTheContent) {
    // Both views cover the whole window, so both would meet these insets; only the one with
    // content reports them.
    host.window().setSafeAreaInsets({47, 0, 34, 0});
    auto panel = ui::make<Panel>();
    auto bare = ui::make<Bare>();
    for (const auto& view :
         {std::static_pointer_cast<XibView>(panel), std::static_pointer_cast<XibView>(bare)}) {
        host.window().addSubview(view);
        view->setFrame({0, 0, 390, 844});
    }
    host.runTurns();
    EXPECT_EQ(panel->safeAreaInsets(), panel->mainContentView()->safeAreaInsets());
    // Guards the comparison above, which two zero insets would also satisfy.
    EXPECT_DOUBLE_EQ(panel->safeAreaInsets().top, 47);
    // Without content there is nothing to take insets from.
    EXPECT_EQ(bare->safeAreaInsets(), gfx::EdgeInsets{});
}
