/*
 * Drives the export size menu on a headless window: which row is checked for a stored height,
 * where the box sits and how it grows, and what a tap does. The fixture presents a plain screen
 * with an anchor view, and open() shows the menu from there, collecting the heights it reports.
 * The stored height lives in the standard user defaults, which outlast a single test, so the
 * fixture clears its key each time. Tests that open the menu repeatedly close it and let it settle
 * before the next round.
 */
#include <photos/Interfaces.h>
#include <photos/ResolutionOptionItemView.h>
#include <photos/ResolutionOptionViewController.h>

#include <foundation/Interfaces.h>

#include <editor/EditorRoutes.h>

#include <ui/Button.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/LayerState.h>
#include <ui/View.h>
#include <ui/ViewController.h>

#include <core/UserDefaults.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace photos {
namespace {

// At namespace scope, so it is in place before any test body runs and touches the user defaults.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

constexpr const char* kKey = ResolutionOptionViewController::defaultResolutionKey;

class ResolutionMenuTest : public testkit::ScreenTest {
protected:
    ResolutionMenuTest() {
        foundation::registerInterfaces();
        registerInterfaces();
        // A height stored by an earlier test in the same program would otherwise decide which row
        // starts out checked.
        core::UserDefaults::standard().removeObject(kKey);
        screen = ui::make<ui::ViewController>();
        present(screen);
        anchor = ui::make<ui::View>(gfx::Rect{300, 60, 40, 30});
        screen->view()->addSubview(anchor);
        settle();
    }

    // Opens the menu under the anchor and lets it grow.
    void open() {
        menu = ResolutionOptionViewController::show(anchor, *screen,
                                                    [this](double value) { reported.push_back(value); });
        settle();
    }

    // Meaningful only once `menu` has been set: with no menu and nothing presented, both sides are
    // null and compare equal. The fixture keeps the menu alive after it closes, so the pointer
    // stays valid for this comparison.
    bool isOpen() const { return screen->presentedViewController() == menu.get(); }

    std::optional<std::int64_t> stored() const { return core::UserDefaults::standard().integerForKey(kKey); }

    // One mark per row from top to bottom, so {true, false, false, false} means that 1080P alone
    // is checked.
    std::vector<bool> checks() const {
        std::vector<bool> marks;
        for (const auto& row : menu->itemViews())
            marks.push_back(row->isChecked());
        return marks;
    }

    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<ui::View> anchor;
    std::shared_ptr<ResolutionOptionViewController> menu;
    std::vector<double> reported;
};

TEST_F(ResolutionMenuTest, TheStoredHeightIsCheckedAndAnythingBelowOneMeans1920) {
    struct Case {
        std::optional<std::int64_t> stored;
        std::vector<bool> checks;
    };
    // Absent, 0 and -5 all fall back to 1920. A value of 1 or more that matches no row, such as
    // 3000, gets no fallback: nothing is checked and selectedMenu() is null.
    const Case cases[] = {
        {std::nullopt, {false, true, false, false}}, {0, {false, true, false, false}},
        {-5, {false, true, false, false}},           {1080, {true, false, false, false}},
        {2664, {false, false, true, false}},         {4096, {false, false, false, true}},
        {3000, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        // -999 only labels the case without a stored value in a failure message.
        SCOPED_TRACE(c.stored.value_or(-999));
        if (c.stored)
            core::UserDefaults::standard().setInteger(kKey, *c.stored);
        else
            core::UserDefaults::standard().removeObject(kKey);
        open();
        EXPECT_EQ(checks(), c.checks);
        const bool anyChecked = std::find(c.checks.begin(), c.checks.end(), true) != c.checks.end();
        EXPECT_EQ(menu->selectedMenu() != nullptr, anyChecked);
        std::vector<std::string> titles;
        for (const auto& row : menu->itemViews())
            titles.push_back(row->actionButton->title(ui::ControlState::Normal).value_or(""));
        EXPECT_EQ(titles, (std::vector<std::string>{"1080P", "1920P", "2664P", "4096P"}));
        // The check mark follows the row's state.
        for (const auto& row : menu->itemViews())
            EXPECT_EQ(
                row->statusImageView->image(),
                ui::ImageAssets::named(row->isChecked() ? "resolution_checked" : "resolution_unchecked"));
        menu->dismiss(false);
        settle();
    }
}

TEST_F(ResolutionMenuTest, TheBoxHangsBelowTheAnchorAndGrowsIntoPlace) {
    open();
    // Anchor (300, 60, 40, 30): maxX 340, maxY 90.
    EXPECT_EQ(menu->contentView()->frame(), (gfx::Rect{340 - 149, 100, 133, 164}));
    ASSERT_EQ(menu->itemViews().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(menu->itemViews()[i]->frame(), (gfx::Rect{0, 10 + 36.0 * double(i), 133, 36}));
    EXPECT_EQ(menu->contentView()->alpha(), 1);
    EXPECT_TRUE(menu->view()->backgroundColor().has_value());
    menu->dismiss(false);
    settle();

    // It starts small and faint and grows over 0.1 s.
    menu = ResolutionOptionViewController::show(anchor, *screen, {});
    // A single turn instead of settle(), which would let the growth finish before its start could
    // be measured.
    runTurns(1);
    auto early = menu->contentView()->layer()->presentation();
    EXPECT_NEAR(early.opacity, 0.2, 0.05);
    EXPECT_NEAR(early.transform.a, 0.2, 0.05);
    advance(0.05);
    // The presentation values are those on screen during the animation. The bounds are loose, so
    // the check does not depend on the exact timing curve.
    auto midway = menu->contentView()->layer()->presentation();
    EXPECT_GT(midway.transform.a, 0.3);
    EXPECT_LT(midway.transform.a, 0.95);
    advance(0.1);
    EXPECT_DOUBLE_EQ(menu->contentView()->layer()->presentation().transform.a, 1);
    menu->dismiss(false);
    settle();

    // An anchor outside any view: the rectangle is all zero.
    auto loose = ui::make<ui::View>(gfx::Rect{300, 60, 40, 30});
    menu = ResolutionOptionViewController::show(loose, *screen, {});
    settle();
    // With right and bottom edges at 0, the same sums give 0 - 149 and 0 + 10. The loose view's
    // own frame does not enter into it.
    EXPECT_EQ(menu->targetPoint, (gfx::Point{-149, 10}));
    EXPECT_EQ(menu->contentView()->frame().origin, (gfx::Point{-149, 10}));
}

TEST_F(ResolutionMenuTest, ChoosingARowStoresReportsAndClosesAfterTheAnimation) {
    // Three starting points: another row checked, the tapped row already checked, and no row
    // checked.
    for (int stored : {1920, 4096, 3000}) {
        SCOPED_TRACE(stored);
        core::UserDefaults::standard().setInteger(kKey, stored);
        reported.clear();
        open();
        auto row = menu->itemViews()[3]; // 4096P, also when it is already checked
        tap(*row->actionButton);
        // The loop variable hides the fixture's stored(), hence `this->`. Storing and reporting
        // are done at the tap, before the closing animation has run.
        EXPECT_EQ(this->stored(), 4096);
        EXPECT_EQ(reported, std::vector<double>{4096.0});
        EXPECT_TRUE(row->isChecked());
        EXPECT_EQ(menu->selectedMenu(), row.get());
        EXPECT_EQ(checks(), (std::vector<bool>{false, false, false, true}));
        // Still closing during the 0.1 s animation, gone after it.
        advance(0.05);
        EXPECT_TRUE(isOpen());
        advance(0.1);
        runTurns(2);
        EXPECT_FALSE(isOpen());
        // Only the menu went: the screen under it stays.
        EXPECT_EQ(window().rootViewController(), screen);
    }
}

TEST_F(ResolutionMenuTest, TapsOffTheRowsKeepOrCloseTheMenuWithoutStoring) {
    core::UserDefaults::standard().setInteger(kKey, 1080);
    open();
    const gfx::Rect box = menu->contentView()->frame();
    // Inside the box, in the 10-point margin above the first row.
    tap({box.x() + 60, box.y() + 4});
    settle();
    EXPECT_TRUE(isOpen());
    // Outside: closes, stores nothing, reports nothing; a second tap while closing changes nothing.
    tap({20, 700});
    // Sent before settle(), so it arrives while the first tap's closing is still under way.
    tap({20, 700});
    settle();
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(stored(), 1080);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(window().rootViewController(), screen);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(ResolutionMenuTest, WithoutAClosureAChoiceOnlyCloses) {
    menu = ResolutionOptionViewController::show(anchor, *screen, {});
    settle();
    tap(*menu->itemViews()[0]->actionButton);
    settle();
    EXPECT_FALSE(isOpen());
    // The tapped row is 1080P, yet the key stays absent: without a closure the choice is not
    // stored either.
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(ResolutionMenuTest, TheEditorsSlotOpensTheMenu) {
    // The routes are shared by the whole program, so the test starts from a clean set and resets
    // it again at the end.
    editor::EditorRoutes::reset();
    registerRoutes();
    ASSERT_TRUE(editor::EditorRoutes::shared().resolutionMenu);
    std::vector<double> heights;
    editor::EditorRoutes::shared().resolutionMenu(anchor, screen, [&](double h) { heights.push_back(h); });
    settle();
    // The menu is found through the screen that presents it, because the slot is called here
    // without keeping anything. The pointer is not used after the tap, which closes the menu.
    auto* shown = dynamic_cast<ResolutionOptionViewController*>(screen->presentedViewController());
    ASSERT_NE(shown, nullptr);
    tap(*shown->itemViews()[2]->actionButton);
    settle();
    EXPECT_EQ(heights, std::vector<double>{2664.0});
    EXPECT_EQ(stored(), 2664);
    editor::EditorRoutes::reset();
}

} // namespace
} // namespace photos
