/*
 * Opens context menus with simulated long presses on a phone-sized window and checks when the menu
 * is asked for, how its preview and action list are placed, and how it closes. A press travels
 * through the window to an interaction, which asks a recording delegate for a configuration; the
 * menu it opens is then presented on the root controller. The first fixture puts the interaction
 * on a plain view, and the second adds a collection view that asks its own delegate about the
 * pressed item. Time is simulated, so a test must set the delegate's answer before pressing and
 * call `settle()` before it reads final frames or expects a closed menu's handler to have run.
 */
#include "support/CollectionFixtures.h"
#include "support/UiTest.h"
#include <testkit/Pixels.h>

#include <ui/CollectionViewFlowLayout.h>
#include <ui/ContextMenuConfiguration.h>
#include <ui/ContextMenuController.h>
#include <ui/ContextMenuInteraction.h>
#include <ui/Control.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <functional>
#include <string>
#include <vector>

using namespace testkit;

namespace {

// A view that tells whether its touches ended or were cancelled.
class TouchLog : public ui::View {
public:
    using ui::View::View;
    // Kept in order of arrival, so a whole touch reads as "began", "ended" or as "began",
    // "cancelled". A test that presses twice clears it in between.
    std::vector<std::string> phases;
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { phases.push_back("began"); }
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { phases.push_back("ended"); }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override { phases.push_back("cancelled"); }
};

// Answers every press with `answer()` and records what it is asked and told.
class MenuDelegate : public ui::ContextMenuInteractionDelegate {
public:
    // May stay empty, which stands for a delegate that offers no menu. It is called anew for each
    // question, so every press can get its own configuration and preview.
    std::function<std::shared_ptr<ui::ContextMenuConfiguration>()> answer;
    std::vector<gfx::Point> asked;
    std::vector<std::string> events;

    std::shared_ptr<ui::ContextMenuConfiguration>
    configurationForMenuAtLocation(ui::ContextMenuInteraction&, gfx::Point location) override {
        // Recorded before answering, so questions that get no menu count too.
        asked.push_back(location);
        return answer ? answer() : nullptr;
    }
    void willDisplayMenu(ui::ContextMenuInteraction&, const ui::ContextMenuConfiguration&) override {
        events.push_back("willDisplay");
    }
    void willEndMenu(ui::ContextMenuInteraction&, const ui::ContextMenuConfiguration&) override {
        events.push_back("willEnd");
    }
};

// Records the collection view's menu questions.
class ItemMenuWatcher : public Watcher {
public:
    // Filled in step with `askedPoints`: the same index in both belongs to the same question.
    std::vector<ui::IndexPath> askedItems;
    std::vector<gfx::Point> askedPoints;
    std::shared_ptr<ui::ContextMenuConfiguration> contextMenuConfigurationForItem(ui::CollectionView&,
                                                                                  const ui::IndexPath& item,
                                                                                  gfx::Point point) override {
        askedItems.push_back(item);
        askedPoints.push_back(point);
        // The empty second argument supplies no preview controller, so the menu has to show the
        // cell itself.
        return ui::ContextMenuConfiguration::make(std::nullopt, {}, [] {
            return ui::Menu{"", {ui::MenuAction::make("Select")}};
        });
    }
};

void expectNear(const gfx::Point& got, const gfx::Point& want) {
    EXPECT_NEAR(got.x, want.x, 1e-6);
    EXPECT_NEAR(got.y, want.y, 1e-6);
}

// Touching edges count as inside, and the slack absorbs rounding from scaling and coordinate
// conversion.
bool contains(const gfx::Rect& outer, const gfx::Rect& inner) {
    constexpr double slack = 1e-6;
    return inner.minX() >= outer.minX() - slack && inner.minY() >= outer.minY() - slack &&
           inner.maxX() <= outer.maxX() + slack && inner.maxY() <= outer.maxY() + slack;
}

} // namespace

// A phone-sized window with system bars, a pressable view on the root screen
// and a context-menu interaction on it.
class ContextMenuTest : public UiTest {
protected:
    static constexpr gfx::Rect windowFrame{0, 0, 390, 844};
    static constexpr gfx::EdgeInsets insets{47, 0, 34, 0};

    // The base set-up comes first because the window and views are built on what it prepares. The
    // final `settle()` lets the new hierarchy come to rest, so that a test's first press hits
    // views already in place.
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(windowFrame, 1.0);
        window->setSafeAreaInsets(insets);
        window->makeKeyAndVisible();
        root = ui::make<ui::ViewController>();
        root->view()->setBackgroundColor(gfx::Color::white());
        window->setRootViewController(root);
        // Covers x 40 to 160 and y 300 to 380 in the window, so the fixed press point (60, 320)
        // used below lies inside it, at (20, 20) in its own space.
        target = ui::make<TouchLog>(gfx::Rect{40, 300, 120, 80});
        target->setBackgroundColor(gfx::Color::rgb(0, 0.6, 0));
        root->view()->addSubview(target);
        delegate = std::make_shared<MenuDelegate>();
        interaction = ui::make<ui::ContextMenuInteraction>(delegate);
        target->addInteraction(interaction);
        settle();
    }
    void TearDown() override {
        // Takes the screen off the window while the test environment is still up. The fixture's
        // own pointers outlive this method and are released with the fixture object.
        window->setRootViewController(nullptr);
        UiTest::TearDown();
    }

    // Lets presentations and dismissals run to their end.
    void settle() {
        // Two rounds make 0.6 simulated seconds. The turn after each step lets due work run, and
        // the second round gives time to whatever the first one started.
        for (int i = 0; i < 2; ++i) {
            advance(0.3);
            turn();
        }
    }
    // Holds a finger still at `p` for `seconds`, then lifts it.
    void press(gfx::Point p, double seconds) {
        Fingers fingers(*window);
        // Each press gets a fresh touch id, and the matching `up` must use the same one. The turn
        // after `down` delivers the touch before time moves on, and the turn before `up` lets a
        // long press fire while the finger is still down.
        fingers.down(++touchId, p);
        turn();
        advance(seconds);
        turn();
        fingers.up(touchId, p);
        turn();
    }
    // At 0.05 seconds this stays far below the 0.4 seconds that are still too short to open a
    // menu.
    void tap(gfx::Point p) { press(p, 0.05); }
    gfx::Point centreOf(const ui::View& view) {
        // A null destination means window coordinates, which is what `press()` and `tap()` expect.
        return view.convert(gfx::Point{view.bounds().midX(), view.bounds().midY()}, nullptr);
    }
    gfx::Rect safeArea() const {
        // With the insets above this is y 47 to 810: 844 - 47 - 34 leaves a height of 763.
        return {0, insets.top, windowFrame.width(), windowFrame.height() - insets.top - insets.bottom};
    }

    // A configuration whose preview is a new controller of `preferred` size
    // (kept alive only by the provider, like an app's preview) and whose menu
    // holds `actions`.
    std::shared_ptr<ui::ContextMenuConfiguration>
    configuration(gfx::Size preferred, std::vector<std::shared_ptr<ui::MenuAction>> actions,
                  std::string title = "") {
        auto preview = ui::make<ui::ViewController>();
        preview->setPreferredContentSize(preferred);
        preview->view()->setBackgroundColor(gfx::Color::rgb(0, 0, 1));
        // Tracks the controller without owning it. The provider below holds the strong reference,
        // so this expires once the configuration and the menu have let go, which is how the tests
        // detect a leaked preview. A later call makes it follow the newer preview.
        weakPreview = preview;
        return ui::ContextMenuConfiguration::make(
            "photo", [preview] { return preview; },
            [actions = std::move(actions), title] {
                return ui::Menu{title, actions};
            });
    }
    std::shared_ptr<ui::MenuAction> loggingAction(std::string title,
                                                  unsigned attributes = ui::MenuAction::None) {
        return ui::MenuAction::make(
            title, nullptr,
            [this](ui::MenuAction& action) {
                // Evaluated when the handler runs, not when the action is made, so the logged text
                // shows whether the menu had already closed. Both conditions must hold: nothing
                // presented on the root and no menu reported by the interaction.
                bool gone = !root->presentedViewController() && !interaction->isMenuVisible();
                handled.push_back(action.title() + (gone ? " after close" : " while shown"));
            },
            attributes);
    }
    // Long-presses the target and lets the menu open.
    ui::ContextMenuController* openMenu() {
        // The centre is looked up at each call, so a test may move the target first. The returned
        // pointer is not owning and must not be used after the menu has closed.
        press(centreOf(*target), 0.6);
        settle();
        return interaction->menuController();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<TouchLog> target;
    std::shared_ptr<MenuDelegate> delegate;
    std::shared_ptr<ui::ContextMenuInteraction> interaction;
    std::weak_ptr<ui::ViewController> weakPreview;
    // Titles of the actions that ran, in order, each with " after close" or " while shown"
    // appended.
    std::vector<std::string> handled;
    std::int64_t touchId{0};
};

TEST_F(ContextMenuTest, OnlyAPressHeldForTheMinimumAsksAndOpens) {
    // The answer is set before the short press as well, so an empty `asked` shows that the press
    // was too short and not that no menu was on offer.
    delegate->answer = [&] { return configuration({200, 150}, {loggingAction("Select")}); };

    press({60, 320}, 0.4);
    settle();
    EXPECT_TRUE(delegate->asked.empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(target->phases, (std::vector<std::string>{"began", "ended"}));

    target->phases.clear();
    press({60, 320}, 0.6);
    // Checked before `settle()`: the question comes during the hold and does not wait for the
    // opening animation.
    ASSERT_EQ(delegate->asked.size(), 1u);
    expectNear(delegate->asked[0], {20, 20}); // in the target's own space
    expectNear(interaction->locationInView(nullptr), {60, 320});
    // The menu takes the press from the view.
    EXPECT_EQ(target->phases, (std::vector<std::string>{"began", "cancelled"}));
    settle();
    auto* menu = interaction->menuController();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(root->presentedViewController(), menu);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"willDisplay"});
    ASSERT_NE(menu->previewViewController(), nullptr);
    EXPECT_EQ(menu->previewViewController()->view()->window(), window.get());

    // While it is up, the view underneath gets no new press.
    press({60, 320}, 0.6);
    settle();
    EXPECT_EQ(delegate->asked.size(), 1u);
}

// The same 0.6-second hold that opens a menu elsewhere. Being asked is not enough to cancel the
// touch, so the view sees "ended" where an opened menu would give "cancelled".
TEST_F(ContextMenuTest, ADelegateAnsweringNoneOpensNothingAndLeavesTheTouchToTheView) {
    press({60, 320}, 0.6);
    settle();
    EXPECT_EQ(delegate->asked.size(), 1u);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(interaction->isMenuVisible());
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(target->phases, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(ContextMenuTest, PreviewTakesItsPreferredSizeScaledDownToFitKeepingProportions) {
    struct Case {
        gfx::Size preferred;
        gfx::Rect pressed; // the target's frame
        // The preview's size when it fits as asked, else nullopt: scaled.
        std::optional<gfx::Size> exact;
    };
    const Case cases[] = {
        {{200, 150}, {40, 300, 120, 80}, gfx::Size{200, 150}},
        {{0, 0}, {40, 300, 120, 80}, gfx::Size{120, 80}}, // no preferred size: the pressed view's
        {{3000, 2000}, {40, 300, 120, 80}, std::nullopt}, // wider than the screen
        {{1000, 4000}, {40, 300, 120, 80}, std::nullopt}, // taller than the screen
        {{200, 150}, {40, 700, 120, 80}, gfx::Size{200, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.preferred.width << "x" << c.preferred.height << " at y " << c.pressed.minY());
        // Must come before `openMenu()`, which presses the centre of the target's current frame.
        target->setFrame(c.pressed);
        delegate->answer = [&] {
            return configuration(c.preferred, {loggingAction("One"), loggingAction("Two")});
        };
        auto* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        gfx::Rect preview = menu->previewFrame();
        gfx::Rect actions = menu->menuFrame();
        if (c.exact) {
            EXPECT_DOUBLE_EQ(preview.width(), c.exact->width);
            EXPECT_DOUBLE_EQ(preview.height(), c.exact->height);
        } else {
            // Together with the kept ratio, a smaller width implies a smaller height as well: 3000
            // x 2000 has to stay at 1.5.
            EXPECT_LT(preview.width(), c.preferred.width);
            EXPECT_NEAR(preview.width() / preview.height(), c.preferred.width / c.preferred.height, 1e-9);
        }
        // The preview controller's view fills the preview.
        auto* shown = menu->previewViewController()->view().get();
        gfx::Rect shownFrame = shown->convert(shown->bounds(), nullptr);
        EXPECT_NEAR(shownFrame.width(), preview.width(), 1e-9);
        EXPECT_NEAR(shownFrame.height(), preview.height(), 1e-9);
        EXPECT_TRUE(contains(safeArea(), preview));
        EXPECT_TRUE(contains(safeArea(), actions));
        EXPECT_FALSE(preview.intersects(actions));
        // Under the preview unless it would run off the bottom.
        bool roomBelow = c.pressed.midY() + preview.height() / 2 + actions.height() < safeArea().maxY();
        // For a 200 x 150 preview over the target at y 300, the preview ends at 340 + 75 = 415,
        // leaving 395 points for the list before 810. With the target at y 700 it would end at 740
        // + 75 = 815, already past 810, so the list has to go above.
        if (roomBelow)
            EXPECT_GE(actions.minY(), preview.maxY());
        else
            EXPECT_LE(actions.maxY(), preview.minY());
        interaction->dismissMenu();
        settle();
        // Stops the test here if the menu is still up, because the next case's press would then
        // land on the old menu instead of the target.
        ASSERT_FALSE(interaction->isMenuVisible());
    }
}

TEST_F(ContextMenuTest, APreviewThatLearnsItsSizeLaterIsResized) {
    delegate->answer = [&] { return configuration({0, 0}, {loggingAction("Select")}); };
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // A preferred size of zero falls back to the pressed view's 120 x 80.
    EXPECT_EQ(menu->previewFrame().size, target->bounds().size);
    auto preview = weakPreview.lock();
    ASSERT_NE(preview, nullptr);
    preview->setPreferredContentSize({300, 150});
    // Drops the test's own strong reference, so from here the preview is kept alive by the menu's
    // side alone.
    preview.reset();
    settle();
    EXPECT_EQ(menu->previewFrame().size, (gfx::Size{300, 150}));
    EXPECT_GE(menu->menuFrame().minY(), menu->previewFrame().maxY());
}

TEST_F(ContextMenuTest, TappingAnActionRunsItsHandlerOnceAfterTheMenuHasGone) {
    auto select = loggingAction("Select");
    auto disabled = loggingAction("Off", ui::MenuAction::Disabled);
    auto remove = loggingAction("Delete", ui::MenuAction::Destructive);
    delegate->answer = [&] { return configuration({200, 150}, {select, disabled, remove}, "Photo"); };
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);

    // A disabled action and the list's title do nothing.
    tap(centreOf(*menu->controlFor(*disabled)));
    gfx::Rect list = menu->menuFrame();
    // Makes sure that the point tapped next, 10 points below the list's top edge, lies above the
    // first action and therefore on the title.
    ASSERT_LT(list.minY() + 10, menu->controlFor(*select)->convert(gfx::Point{0, 0}, nullptr).y);
    tap({list.midX(), list.minY() + 10});
    settle();
    ASSERT_TRUE(interaction->isMenuVisible());

    auto* control = menu->controlFor(*remove);
    ASSERT_NE(control, nullptr);
    // Taken while the control still exists, because the same spot is tapped again after the menu
    // has gone.
    gfx::Point where = centreOf(*control);
    tap(where);
    // Also shows that the earlier taps on the disabled action and the title ran no handler, since
    // nothing has cleared the list.
    EXPECT_TRUE(handled.empty()); // the menu is still fading out
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"willDisplay", "willEnd"}));
    settle();
    EXPECT_EQ(handled, std::vector<std::string>{"Delete after close"});
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(weakPreview.expired());

    // The gone menu takes no second tap.
    tap(where);
    settle();
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(ContextMenuTest, ClosingWithoutAnActionRunsNoHandlerAndReleasesThePreview) {
    struct Case {
        const char* name;
        std::function<void()> close;
        bool waitForOpen;
    };
    // The closures look up the menu when they are called, because none exists yet when this table
    // is built. The last case skips the settling after the press, so the dismissal arrives while
    // the menu is still opening.
    const Case cases[] = {
        {"tap outside",
         [this] {
             tap({370, 820});
         },
         true},
        {"tap on the preview",
         [this] { tap(centreOf(*interaction->menuController()->previewViewController()->view())); }, true},
        {"dismissMenu", [this] { interaction->dismissMenu(); }, true},
        {"dismissMenu while opening", [this] { interaction->dismissMenu(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->events.clear();
        // Builds a new preview for each case, so `weakPreview` tells about the menu of this case
        // and not an earlier one.
        delegate->answer = [&] { return configuration({200, 150}, {loggingAction("Select")}); };
        press({60, 320}, 0.6);
        if (c.waitForOpen)
            settle();
        ASSERT_TRUE(interaction->isMenuVisible());
        EXPECT_FALSE(weakPreview.expired());
        c.close();
        settle();
        EXPECT_FALSE(interaction->isMenuVisible());
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_TRUE(weakPreview.expired());
        EXPECT_EQ(delegate->events, (std::vector<std::string>{"willDisplay", "willEnd"}));
    }
    // Nothing clears `handled` between cases, so this covers all four ways of closing at once.
    EXPECT_TRUE(handled.empty());
    // Nothing open: nothing to do.
    interaction->dismissMenu();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ContextMenuTest, TheMenuDrawsItsActionsOverADimmedBackdrop) {
    auto select = loggingAction("Select");
    delegate->answer = [&] { return configuration({200, 150}, {select}); };
    gfx::Point blank{370, 820};
    // Sampled before the menu opens, at a point that the preview and list leave free, so that the
    // same spot can be compared afterwards.
    Pixel before = pixelAt(*window->render(), blank.x, blank.y);
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    auto picture = window->render();
    Pixel backdrop = pixelAt(*picture, blank.x, blank.y);
    gfx::Rect row = menu->controlFor(*select)->convert(menu->controlFor(*select)->bounds(), nullptr);
    Pixel card = pixelAt(*picture, row.maxX() - 4, row.midY());
    gfx::Rect preview = menu->previewFrame();
    Pixel shown = pixelAt(*picture, preview.midX(), preview.midY());
    auto brightness = [](Pixel p) { return p.r + p.g + p.b; };
    EXPECT_LT(brightness(backdrop), brightness(before)); // dimmed
    EXPECT_GT(brightness(card), brightness(backdrop) + 150);
    // The pressed view is green and the preview controller's view blue, so a blue pixel cannot
    // come from a picture of the pressed view.
    EXPECT_GT(shown.b, 200); // the preview controller's blue view
    EXPECT_LT(shown.r + shown.g, 60);
}

// A 300 x 400 grid of 100 x 90 items with 10-point gaps between rows.
class CollectionContextMenuTest : public ContextMenuTest {
protected:
    // Three 100-point columns fill the 300-point width exactly. The grid is added after the target
    // and lies over it, so presses within the grid's frame reach its cells.
    void SetUp() override {
        ContextMenuTest::SetUp();
        auto layout = ui::make<ui::CollectionViewFlowLayout>();
        layout->setItemSize({100, 90});
        layout->setMinimumLineSpacing(10);
        layout->setMinimumInteritemSpacing(0);
        grid = ui::make<ui::CollectionView>(gfx::Rect{0, 100, 300, 400}, layout);
        grid->registerCell("number", [] { return ui::make<NumberCell>(); });
        // Seven items make rows of 3, 3 and 1, at content y 0 to 90, 100 to 190 and 200 to 290.
        items = std::make_shared<Items>(std::vector<int>{7});
        watcher = std::make_shared<ItemMenuWatcher>();
        grid->setDataSource(items);
        grid->setDelegate(watcher);
        root->view()->addSubview(grid);
        settle();
    }

    std::shared_ptr<ui::CollectionView> grid;
    std::shared_ptr<Items> items;
    std::shared_ptr<ItemMenuWatcher> watcher;
};

TEST_F(CollectionContextMenuTest, APressOnACellAsksAboutThatItem) {
    // Scrolling makes the grid's visible and content coordinates differ by 50, so a mix-up of the
    // two shows in the reported point.
    grid->setContentOffset({0, 50});
    settle();
    // Item 4 is in the second row, middle column: content y 100..190.
    press({150, 100 + 150 - 50}, 0.6);
    // Window y 200 is 100 below the grid's top, plus 50 scrolled gives content y 150. That is in
    // the second row, and x 150 is in the middle column: 3 + 1 = item 4.
    ASSERT_EQ(watcher->askedItems, std::vector<ui::IndexPath>({{0, 4}}));
    expectNear(watcher->askedPoints[0], {150, 150}); // content space
    settle();
    auto* menu = grid->contextMenuInteraction()->menuController();
    ASSERT_NE(menu, nullptr);
    // No preview controller: the cell's picture, at the cell's size.
    EXPECT_EQ(menu->previewViewController(), nullptr);
    EXPECT_EQ(menu->previewFrame().size, (gfx::Size{100, 90}));
    // A long press is no selection.
    EXPECT_TRUE(grid->indexPathsForSelectedItems().empty());

    // The grid has an interaction of its own; the fixture's `interaction` belongs to the target
    // and knows nothing of this menu.
    grid->contextMenuInteraction()->dismissMenu();
    settle();
    EXPECT_FALSE(grid->contextMenuInteraction()->isMenuVisible());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(CollectionContextMenuTest, APressBetweenOrAfterTheItemsAsksNothing) {
    const gfx::Point presses[] = {
        {150, 100 + 95},  // in the gap between the first two rows
        {250, 100 + 250}, // after the last item (item 6 ends the third row's first column)
        {150, 100 + 380}, // below every row
    };
    // The grid is not scrolled here, so content y is window y minus 100: 95 falls between the
    // rows, 250 is in the third row but in its empty third column, and 380 is past the last row's
    // end at 290.
    for (gfx::Point p : presses) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        press(p, 0.6);
        settle();
        // The watcher is not cleared between presses, so a question from an earlier one would show
        // up here too.
        EXPECT_TRUE(watcher->askedItems.empty());
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}
