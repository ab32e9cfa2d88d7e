// The save page's tool row: tile geometry for a few row sizes, the try badges and their refresh, and
// taps, also after the tools were shortened without a reload.
#include <home/MoreTools/MoreToolsItemView.h>
#include <home/MoreTools/MoreToolsView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/Interfaces.h>
#include <foundation/MoreActionType.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ScrollView.h>
#include <ui/ViewController.h>

#include <gfx/Font.h>
#include <gfx/Image.h>

#include <core/UserDefaults.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using foundation::MoreActionType;
using Tools = std::vector<MoreActionType>;

// A namespace-scope object, so the temporary home exists before a test body runs and the standard
// defaults are first touched.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

constexpr double kRowWidth = 375;
constexpr double kRowHeight = 110;

// The order matters, since the tests address tiles by index: the tools with a use counter are at
// 4, 5 and 6. The first six serve as a row too long for the width.
const Tools kAllTools{MoreActionType::canvas,   MoreActionType::aiBackgroundExpand,
                      MoreActionType::remove,   MoreActionType::enhance,
                      MoreActionType::aiAvatar, MoreActionType::aiBackground,
                      MoreActionType::aiExpand};

class MoreToolsRow : public testkit::ScreenTest {
protected:
    void SetUp() override {
        // The standard defaults are shared by the whole process, so counts left by an earlier test
        // would hide badges in the next one.
        for (const char* key :
             {"kHomeKitsFilterID_usageCount", "AIBackground_usageCount", "kAIExpandRouter_usageCount"})
            core::UserDefaults::standard().removeObject(key);
        host_ = ui::make<ui::ViewController>();
        present(host_);
        row = ui::make<home::MoreToolsView>(gfx::Rect{0, 100, kRowWidth, kRowHeight});
        // Taps are collected in order in shown, which lets a test compare a whole series of taps
        // at once.
        row->setShowAction([this](MoreActionType tool) { shown.push_back(tool); });
        host_->view()->addSubview(row);
    }

    // setTools only replaces the list; reloadData is what builds the tiles from it. Tests that
    // need stale tiles call setTools alone instead of this helper.
    void load(const Tools& tools) {
        row->setTools(tools);
        row->reloadData();
        runTurns(1);
    }

    std::vector<double> tileXs() const {
        std::vector<double> xs;
        for (const auto& tile : row->itemViews())
            xs.push_back(tile->frame().minX());
        return xs;
    }

    std::vector<bool> badges() const {
        // A tile keeps its icon view even without a badge, so the presence of an image is what
        // tells whether the badge shows.
        std::vector<bool> shownBadges;
        for (const auto& tile : row->itemViews())
            shownBadges.push_back(tile->typeIcon()->image() != nullptr);
        return shownBadges;
    }

    std::shared_ptr<ui::ViewController> host_;
    std::shared_ptr<home::MoreToolsView> row;
    Tools shown;
};

// The first tile starts at 16 and the last should end 16 before the right edge, at x = 375 - 16 -
// 56 = 303. Three tiles therefore step by (303 - 16) / 2 = 143.5. Six would step by 57.4, less
// than the minimum of 56 + 32 = 88, so they keep 88 and the content grows to 456 + 56 + 16 = 528.
// The step is also the limit for the name's width.
TEST_F(MoreToolsRow, TilesSpreadOverTheWidthButNeverCloserThanTheMinimumGap) {
    struct Case {
        Tools tools;
        std::vector<double> xs;
        double contentWidth;
        double nameLimit;
    };
    const Case cases[] = {
        {{MoreActionType::remove, MoreActionType::enhance, MoreActionType::canvas},
         {16, 159.5, 303},
         375,
         143.5},
        {Tools(kAllTools.begin(), kAllTools.begin() + 6), {16, 104, 192, 280, 368, 456}, 528, 88},
        {{MoreActionType::enhance}, {16}, 88, 88},
        {{}, {}, 0, 0},
    };
    // The cases reuse one row, so each load must also drop the tiles of the case before; the empty
    // list comes last and has to leave none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tools.size());
        load(c.tools);
        EXPECT_EQ(row->scrollView()->frame(), (gfx::Rect{0, 0, kRowWidth, kRowHeight}));
        EXPECT_EQ(tileXs(), c.xs);
        EXPECT_DOUBLE_EQ(row->scrollView()->contentSize().width, c.contentWidth);
        ASSERT_EQ(row->itemViews().size(), c.tools.size());
        for (std::size_t i = 0; i < c.tools.size(); ++i) {
            const auto& tile = *row->itemViews()[i];
            EXPECT_EQ(tile.superview(), row->scrollView().get());
            EXPECT_EQ(tile.frame().minY(), 12);
            // The tile is as high as the row although it starts 12 points down, so its lower end
            // reaches past the row's bottom.
            EXPECT_EQ(tile.frame().size, (gfx::Size{56, kRowHeight}));
            EXPECT_DOUBLE_EQ(tile.labelMaxWidth(), c.nameLimit);
            // Tile and button both carry the index into the tools. The tap test below relies on
            // these tags to find the tool.
            EXPECT_EQ(tile.tag(), int(i));
            EXPECT_EQ(tile.button()->tag(), int(i));
            EXPECT_EQ(tile.label()->text(), foundation::title(c.tools[i]));
            EXPECT_EQ(tile.button()->backgroundColor(), foundation::tileColor(c.tools[i]));
            EXPECT_EQ(tile.button()->image(ui::ControlState::Normal), foundation::icon(c.tools[i]));
        }
    }
}

TEST_F(MoreToolsRow, ATileIsACircleWithItsNameBelowInAtMostTwoLines) {
    load({MoreActionType::aiAvatar, MoreActionType::enhance});
    auto& tile = *row->itemViews()[0];
    tile.layoutIfNeeded();
    EXPECT_EQ(tile.button()->frame(), (gfx::Rect{0, 0, 56, 56}));
    EXPECT_DOUBLE_EQ(tile.button()->layer()->cornerRadius(), 28);
    const auto name = tile.label()->frame();
    // The name starts 8 points below the 56-point circle. It is centred on the tile at 28 and may
    // be wider than the tile, up to the label limit.
    EXPECT_DOUBLE_EQ(name.minY(), 64);
    EXPECT_NEAR(name.midX(), 28, 1e-9);
    EXPECT_LE(name.size.width, tile.labelMaxWidth());
    EXPECT_EQ(tile.label()->numberOfLines(), 2);
    EXPECT_EQ(tile.label()->textColor(), foundation::ColorUtilities::text1());
    // The badge keeps its picture's aspect at 12 points high, at the tile's top right.
    auto badge = ui::ImageAssets::named("home_try");
    ASSERT_TRUE(badge);
    EXPECT_EQ(tile.typeIcon()->frame(),
              (gfx::Rect{43, 0, 12 * badge->size().width / badge->size().height, 12}));
    // Enhance has no badge picture to take an aspect from, so its icon view falls back to a
    // 12-point square.
    EXPECT_EQ(row->itemViews()[1]->typeIcon()->frame(), (gfx::Rect{43, 0, 12, 12}));

    // A long name wraps within the limit and stops at two lines.
    const double oneLine = tile.label()->font().lineHeight();
    tile.label()->setText("A very long tool name that would take many lines at this width");
    tile.setLabelMaxWidth(60);
    tile.layoutIfNeeded();
    EXPECT_LE(tile.label()->frame().size.width, 60);
    // Bounds of 1.5 and 2.5 line heights accept two lines only, without depending on the label's
    // exact rounding.
    EXPECT_GT(tile.label()->frame().size.height, oneLine * 1.5);
    EXPECT_LT(tile.label()->frame().size.height, oneLine * 2.5);
    // Without a limit the tile's own width bounds the name.
    tile.setLabelMaxWidth(-1);
    tile.layoutIfNeeded();
    EXPECT_LE(tile.label()->frame().size.width, 56);
    EXPECT_NEAR(tile.label()->frame().midX(), 28, 1e-9);
}

TEST_F(MoreToolsRow, TryBadgesMarkTheCountedToolsUntilTheirFirstUse) {
    load(kAllTools);
    // canvas, expansion, remove, enhance keep no count; avatar, background and expand were never used.
    EXPECT_EQ(badges(), (std::vector<bool>{false, false, false, false, true, true, true}));
    EXPECT_EQ(row->itemViews()[4]->typeIcon()->image(), ui::ImageAssets::named("home_try"));

    // Tile 5 is the background tool. Its badge must survive the changed count until updateBadges
    // or reloadData reads the defaults again.
    core::UserDefaults::standard().setInteger("AIBackground_usageCount", 1);
    EXPECT_TRUE(row->itemViews()[5]->typeIcon()->image()) << "the row refreshes only when asked";
    row->updateBadges();
    EXPECT_EQ(badges(), (std::vector<bool>{false, false, false, false, true, false, true}));

    core::UserDefaults::standard().setInteger("kAIExpandRouter_usageCount", 3);
    // A stored zero counts as never used, just like a missing key, so tile 4 keeps its badge while
    // tile 6 loses it.
    core::UserDefaults::standard().setInteger("kHomeKitsFilterID_usageCount", 0);
    row->reloadData();
    EXPECT_EQ(badges(), (std::vector<bool>{false, false, false, false, true, false, false}));
}

TEST_F(MoreToolsRow, ATapReportsItsToolAndStaleTilesDoNothing) {
    const Tools three{MoreActionType::aiExpand, MoreActionType::remove, MoreActionType::canvas};
    load(three);
    for (const auto& tile : row->itemViews())
        tap(*tile->button());
    EXPECT_EQ(shown, three);

    // Shortened without a reload: the tiles stay, their tags beyond the list do nothing, and the badge
    // refresh only pairs what both lists have.
    load(kAllTools);
    shown.clear();
    // Seven tiles now face a list of two tools.
    row->setTools({MoreActionType::enhance, MoreActionType::aiAvatar});
    ASSERT_EQ(row->itemViews().size(), kAllTools.size());
    row->updateBadges();
    // Only tiles 0 and 1 are matched with the new list: enhance has no badge and the avatar, never
    // used, gets one. Tiles 2 to 6 keep the state from the full load.
    EXPECT_EQ(badges(), (std::vector<bool>{false, true, false, false, true, true, true}));
    // Tag 4 is past the end of the two tools and is ignored. Tag 1 is valid and reports the
    // avatar, the tool now at that index, not the one the tile was built for.
    tap(*row->itemViews()[4]->button());
    tap(*row->itemViews()[1]->button());
    EXPECT_EQ(shown, (Tools{MoreActionType::aiAvatar}));

    // Without a callback a tap does nothing.
    row->setShowAction({});
    // Tag 0 is within the list, so only the empty callback can be what stops this tap.
    tap(*row->itemViews()[0]->button());
    EXPECT_EQ(shown, (Tools{MoreActionType::aiAvatar}));
}

TEST_F(MoreToolsRow, SixTilesScrollSideways) {
    load(Tools(kAllTools.begin(), kAllTools.begin() + 6));
    host_->view()->setBackgroundColor(gfx::Color::white());
    runTurns(1);
    // The first tile's colour shows at its centre, the row's right edge cuts the fifth tile.
    const auto centre = ScreenTest::centerOf(*row->itemViews()[0]->button());
    // Sampled 20 points right of the centre, still inside the circle's radius of 28, to read the
    // tile colour rather than the icon in the middle.
    EXPECT_TRUE(pixelNear({centre.x + 20, centre.y}, {0xF0, 0xF3, 0xFF, 255}, 4));
    // The fifth tile spans 368 to 424 in a row 375 wide, so 7 points of it show and hint that the
    // row scrolls.
    EXPECT_GT(row->itemViews()[4]->frame().maxX(), kRowWidth);
    std::filesystem::create_directories("snapshots");
    EXPECT_TRUE(snapshot("snapshots/more_tools_row.png"));
}

} // namespace
