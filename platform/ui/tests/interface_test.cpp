/*
 * Checks how view controllers get their views from builders registered by name in a shared
 * registry. The builders made here tag their views and fill the owner's outlet, so the tags tell
 * which builder ran and whether it was given the controller. The first test goes through the
 * controllers' views, the second calls the registry directly. As the registry outlives a single
 * test, the fixture removes the registered names afterwards.
 */
#include "support/UiTest.h"

#include <ui/InterfaceRegistry.h>
#include <ui/TapGestureRecognizer.h>
#include <ui/View.h>
#include <ui/ViewController.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class BaseScreen : public ui::ViewController {
public:
    using ViewController::ViewController;
    std::shared_ptr<ui::View> titleView; // outlet
    // Counts loads, so a test can tell one load from none or several.
    int loadsSeen{0};
    void viewDidLoad() override { loadsSeen++; }
};
// Differs from its parent by type alone, so without an explicit name only the class can select
// another interface.
class DerivedScreen : public BaseScreen {};
class UnregisteredScreen : public BaseScreen {};

// The builder of "BaseScreen"-like interfaces: a root view tagged `tag` with
// one subview, connected to the owner's outlet.
ui::InterfaceRegistry::Builder screenBuilder(int tag) {
    // The tag is captured by value because the builder runs after this function has returned.
    return [tag](ui::Object* owner) -> std::vector<std::shared_ptr<ui::Object>> {
        auto root = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
        root->setTag(tag);
        auto title = ui::make<ui::View>(gfx::Rect{0, 0, 100, 20});
        title->setTag(tag * 10);
        root->addSubview(title);
        // The cast yields null for a null owner and for an owner of another type, so the builder
        // also works where there is no outlet to connect.
        if (auto* screen = dynamic_cast<BaseScreen*>(owner))
            screen->titleView = title;
        // Only the root counts as a top-level object; the title is reached through it or through
        // the outlet.
        return {root};
    };
}

} // namespace

class InterfaceTest : public UiTest {
protected:
    // The list has to cover each name the tests register, or an entry would leak into a later
    // test. No test registers all four, so removing an unknown name must be harmless.
    void TearDown() override {
        for (const char* name : {"BaseScreen", "DerivedScreen", "Pair", "Other"})
            registry().unregisterInterface(name);
        UiTest::TearDown();
    }
    static ui::InterfaceRegistry& registry() { return ui::InterfaceRegistry::shared(); }
};

TEST_F(InterfaceTest, ControllersLoadTheInterfaceOfTheirOwnClassWithOutletsConnected) {
    registry().registerInterface("BaseScreen", screenBuilder(1));
    registry().registerInterface("DerivedScreen", screenBuilder(2));

    struct Case {
        std::shared_ptr<BaseScreen> screen;
        int rootTag; // 0: the empty view of a missing interface
    };
    const Case cases[] = {
        {ui::make<BaseScreen>(), 1},
        {ui::make<DerivedScreen>(), 2},             // its own interface, not its parent's
        {ui::make<UnregisteredScreen>(), 0},        // none of its own: empty, no fallback to the parent's
        {ui::make<BaseScreen>("DerivedScreen"), 2}, // a name given explicitly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen->interfaceName());
        // Comes before the checks because they read what loading leaves behind: the load count,
        // the tags and the outlet.
        auto& view = c.screen->view();
        ASSERT_TRUE(view);
        // Holds for the missing interface too: viewDidLoad still runs once, with the empty view.
        EXPECT_EQ(c.screen->loadsSeen, 1);
        EXPECT_EQ(view->tag(), c.rootTag);
        if (c.rootTag == 0) {
            EXPECT_TRUE(view->subviews().empty());
            EXPECT_EQ(c.screen->titleView, nullptr);
        } else {
            ASSERT_TRUE(c.screen->titleView);
            // The title's tag is ten times the root's, 20 for root tag 2, so this also shows that
            // outlet and root come from the same builder.
            EXPECT_EQ(c.screen->titleView->tag(), c.rootTag * 10);
            EXPECT_EQ(c.screen->titleView->superview(), view.get());
        }
    }
}

TEST_F(InterfaceTest, RegistryReturnsTopLevelObjectsAndCanBeChanged) {
    int calls = 0;
    ui::Object* seenOwner = nullptr;
    // Captures locals by reference, so it must not be called after this test. It is replaced and
    // then unregistered below.
    registry().registerInterface("Pair", [&](ui::Object* owner) -> std::vector<std::shared_ptr<ui::Object>> {
        ++calls;
        seenOwner = owner;
        // The recogniser comes first so that loadView has something to pass over before it reaches
        // the view tagged 7.
        auto first = ui::make<ui::TapGestureRecognizer>();
        auto second = ui::make<ui::View>();
        second->setTag(7);
        return {first, second};
    });
    EXPECT_TRUE(registry().contains("Pair"));

    auto owner = ui::make<ui::View>();
    auto objects = registry().load("Pair", owner.get());
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::TapGestureRecognizer>(objects[0]));
    EXPECT_EQ(seenOwner, owner.get());
    // loadView skips top-level objects that are not views; no owner is fine.
    auto view = registry().loadView("Pair", nullptr);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->tag(), 7);
    EXPECT_EQ(seenOwner, nullptr);
    // One call for load and one for loadView: the builder runs afresh each time and no result is
    // reused.
    EXPECT_EQ(calls, 2);

    // Registering again replaces; unregistering (or an empty builder) removes.
    registry().registerInterface("Pair", screenBuilder(3));
    EXPECT_EQ(registry().loadView("Pair", nullptr)->tag(), 3);
    registry().unregisterInterface("Pair");
    EXPECT_FALSE(registry().contains("Pair"));
    // An unknown name gives an empty list here and a null view below, not a failure.
    EXPECT_TRUE(registry().load("Pair", nullptr).empty());
    EXPECT_EQ(registry().loadView("Pair", nullptr), nullptr);
    registry().registerInterface("Other", screenBuilder(4));
    registry().registerInterface("Other", {});
    EXPECT_FALSE(registry().contains("Other"));
}
