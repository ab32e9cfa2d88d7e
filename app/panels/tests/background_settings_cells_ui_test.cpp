// The tiles of the background sheet: the first row's swatch with its two selection rings, and the
// download tile with its badge, progress ring and "adjust" overlay.
#include <panels/BackgroundSettingsCell.h>
#include <panels/BackgroundSettingsNetworkCell.h>

#include <foundation/ColorUtilities.h>

#include <testkit/ScreenTest.h>

#include <ui/GradientLayer.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Window.h>

#include <gfx/UserInterfaceStyle.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace panels {
namespace {

// Checks the background tiles by laying out real cells in a test window, then reading layer
// properties and rendered pixels. The base fixture owns a white root view, and place() adds a cell
// to it, forces layout and runs one turn, so a test starts from a settled tile. NetworkCellTest
// builds on that with a single 68 by 68 download tile whose fields are set directly and then
// applied through its update calls. Expected colours are resolved for an explicit appearance, and
// pixelOf rounds them to opaque 8-bit pixels for comparison with the screen.
testkit::Pixel pixelOf(const gfx::Color& color,
                       gfx::UserInterfaceStyle style = gfx::UserInterfaceStyle::Light) {
    const auto c = color.resolved(style).components();
    return {int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5), 255};
}

// Pinned to the light appearance, so the dark-mode test that compares against it also requires the
// outer ring to keep its light colour.
gfx::Color main() {
    return foundation::ColorUtilities::mainColor().resolved(gfx::UserInterfaceStyle::Light);
}

class BackgroundCellsTest : public testkit::ScreenTest {
protected:
    BackgroundCellsTest() {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        root->setBackgroundColor(gfx::Color::white());
        window().setRootView(root);
    }

    // The frame is in root coordinates, which are also window coordinates here because the root
    // starts at 0, 0. Pixel probes depend on that. The root keeps the cell until
    // removeFromSuperview.
    template <class Cell> std::shared_ptr<Cell> place(gfx::Rect frame) {
        auto cell = ui::make<Cell>(frame);
        root->addSubview(cell);
        cell->layoutIfNeeded();
        runTurns(1);
        return cell;
    }

    std::shared_ptr<ui::View> root;
};

TEST_F(BackgroundCellsTest, DividerLinesStaySquareAndTilesGetRoundedCorners) {
    struct Case {
        gfx::Size size;
        double radius;
    };
    // Width 8 is still a divider even at the full height of 44, while 9 by 9 is already a tile, so
    // the switch lies between widths 8 and 9 and height alone does not decide it.
    const std::vector<Case> cases{{{1, 12}, 0}, {{8, 44}, 0}, {{40, 44}, 4}, {{9, 9}, 4}, {{68, 68}, 4}};
    for (const auto& c : cases) {
        auto cell = place<BackgroundSettingsCell>({10, 10, c.size.width, c.size.height});
        EXPECT_EQ(cell->layer()->cornerRadius(), c.radius) << c.size.width << " x " << c.size.height;
        // Swatch and gradient follow the tile.
        EXPECT_EQ(cell->imageView()->frame(), cell->bounds());
        EXPECT_EQ(cell->gradientLayer()->frame(), cell->bounds());
        cell->removeFromSuperview();
    }
}

TEST_F(BackgroundCellsTest, RingsShowOnlyOnASelectedTileThatMayShowThem) {
    auto cell = place<BackgroundSettingsCell>({20, 100, 40, 44});
    struct Case {
        bool shouldShowBorder;
        bool showBoard;
        bool ring;
    };
    // The ring needs both flags. The row with both set comes last on purpose of the check after
    // the loop: the cell is then ringed, so clearing the selection has something to remove.
    const std::vector<Case> cases{
        {true, false, false}, {false, true, false}, {false, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shouldShowBorder) + " " + std::to_string(c.showBoard));
        // These are plain fields. The borders are brought in line by the updateBorder call that
        // follows.
        cell->shouldShowBorder = c.shouldShowBorder;
        cell->showBoard = c.showBoard;
        cell->updateBorder();
        const gfx::Color inner =
            c.ring ? foundation::ColorUtilities::background5().resolved(gfx::UserInterfaceStyle::Light)
                   : gfx::Color::clear();
        EXPECT_EQ(cell->layer()->borderColor(), c.ring ? main() : gfx::Color::clear());
        EXPECT_EQ(cell->imageView()->layer()->borderColor(), inner);
        EXPECT_EQ(cell->gradientLayer()->borderColor(), inner);
    }
    // The selected state goes through the shared protocol as well.
    BackgroundSettingsCellSelectedStatus& status = *cell;
    // No updateBorder call follows, so setSelectedStatus itself has to store the flag and redraw
    // the border.
    status.setSelectedStatus(false);
    EXPECT_FALSE(cell->showBoard);
    EXPECT_EQ(cell->layer()->borderColor(), gfx::Color::clear());
}

TEST_F(BackgroundCellsTest, ASelectedSwatchDrawsTheMainRingOverThePanelRingAndFollowsDarkAppearance) {
    auto cell = place<BackgroundSettingsCell>({20, 100, 40, 44});
    const gfx::Color swatch = gfx::Color::rgb(0.1, 0.3, 0.9);
    cell->imageView()->setBackgroundColor(swatch);
    // The gradient layer fills the same bounds as the image view, so it is hidden to let the probe
    // at the centre read the swatch colour.
    cell->gradientLayer()->setHidden(true);
    cell->setSelectedStatus(true);
    runTurns(1);
    EXPECT_EQ(cell->layer()->borderWidth(), BackgroundSettingsCell::kOuterRingWidth);
    EXPECT_EQ(cell->imageView()->layer()->borderWidth(), BackgroundSettingsCell::kInnerRingWidth);
    // Along the top edge's middle: the 2-point ring, then the inner ring, then the swatch.
    EXPECT_TRUE(pixelNear({40, 100.5}, pixelOf(main())));
    // The tile's top edge is at y = 100. The outer ring covers 100 to 102, so 100.5 falls in it
    // and 102.5 lands just inside the inner ring, while 122 is the tile's centre.
    EXPECT_TRUE(pixelNear({40, 102.5}, pixelOf(foundation::ColorUtilities::background5())));
    EXPECT_TRUE(pixelNear({40, 122}, pixelOf(swatch)));

    // Dark appearance: the inner ring changes by itself, nobody redraws the cell.
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns(1);
    const auto dark = foundation::ColorUtilities::background5().resolved(gfx::UserInterfaceStyle::Dark);
    // Without a real difference between the two appearances, the checks below would pass even if
    // the cell ignored the change.
    ASSERT_NE(dark, foundation::ColorUtilities::background5().resolved(gfx::UserInterfaceStyle::Light));
    EXPECT_EQ(cell->imageView()->layer()->borderColor(), dark);
    EXPECT_EQ(cell->gradientLayer()->borderColor(), dark);
    EXPECT_TRUE(pixelNear({40, 102.5}, pixelOf(dark)));
    EXPECT_TRUE(pixelNear({40, 100.5}, pixelOf(main())));
}

class NetworkCellTest : public BackgroundCellsTest {
protected:
    // The origin 100, 200 is repeated in ringAt and in the pixel probe of the state test, so these
    // must move together.
    void SetUp() override { cell = place<BackgroundSettingsNetworkCell>({100, 200, 68, 68}); }

    // The ring is drawn at this point of the tile (its outline runs along the bounds).
    bool ringAt(gfx::Point inTile) {
        // Converts a tile point to window coordinates: {67.5, 34} is read at {167.5, 234}. The
        // tolerance of 12 leaves room for blended edge pixels.
        return testkit::near(pixelAt({100 + inTile.x, 200 + inTile.y}), pixelOf(main()), 12);
    }

    std::shared_ptr<BackgroundSettingsNetworkCell> cell;
};

TEST_F(NetworkCellTest, HalfwayTheRingRunsClockwiseFromTheTopCentreAndTheBadgeHides) {
    cell->updateStatus();
    runTurns(1);
    EXPECT_FALSE(cell->statusImageView()->isHidden());
    EXPECT_EQ(cell->statusImageView()->frame(), (gfx::Rect{54, 54, 12, 12}));

    // Half of the outline runs from the top centre (34, 0) through the right edge to the bottom
    // centre (34, 68). The probes at x = 50 and x = 18 mirror each other about 34, so a ring drawn
    // anticlockwise would fail both sets.
    cell->progress = 0.5;
    cell->updateProgress();
    runTurns(1);
    EXPECT_FALSE(cell->progressShapeLayer()->isHidden());
    EXPECT_DOUBLE_EQ(cell->progressShapeLayer()->strokeEnd(), 0.5);
    // Right of the top centre, the right edge and the bottom right of the centre carry the ring; the
    // left half does not.
    EXPECT_TRUE(ringAt({50, 0.5}));
    EXPECT_TRUE(ringAt({67.5, 34}));
    EXPECT_TRUE(ringAt({50, 67.5}));
    EXPECT_FALSE(ringAt({18, 0.5}));
    EXPECT_FALSE(ringAt({0.5, 34}));
    EXPECT_FALSE(ringAt({18, 67.5}));

    // The badge depends on progress too, so with progress at 0.5 a status refresh hides it
    // although nothing has been downloaded.
    cell->updateStatus();
    EXPECT_TRUE(cell->statusImageView()->isHidden());

    // Back at 0 the ring goes.
    cell->progress = 0;
    cell->updateProgress();
    EXPECT_TRUE(cell->progressShapeLayer()->isHidden());
}

TEST_F(NetworkCellTest, EachDownloadStateHasItsLook) {
    const auto download = ui::ImageAssets::named("bg_download");
    const auto retry = ui::ImageAssets::named("bg_redownload");
    // A null badge means "hidden" in the table below, so a missing asset would silently turn the
    // badge cases into their opposite.
    ASSERT_TRUE(download && retry);
    struct Case {
        const char* name;
        bool downloaded;
        bool tryAgain;
        double progress;
        bool selected;
        // Expected.
        std::shared_ptr<gfx::Image> badge; // null: hidden
        bool ring;
        bool overlay;
    };
    // One cell passes through all the rows, so each row sets every input and also shows that the
    // look of the row before is gone, such as the ring when "failed" follows "downloading".
    const std::vector<Case> cases{
        {"not downloaded", false, false, 0, false, download, false, false},
        {"downloading", false, false, 0.3, false, nullptr, true, false},
        {"failed", false, true, 0, false, retry, false, false},
        {"downloaded", true, false, 0, false, nullptr, false, false},
        {"selected", true, false, 0, true, nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cell->isDownloaded = c.downloaded;
        cell->shouldTryAgain = c.tryAgain;
        cell->progress = c.progress;
        cell->updateProgress();
        // updateStatus is not called in this loop, so the badge has to be refreshed by
        // updateProgress or by this call.
        cell->setSelectedStatus(c.selected);
        runTurns(1);
        EXPECT_EQ(cell->statusImageView()->isHidden(), c.badge == nullptr);
        if (c.badge) {
            EXPECT_EQ(cell->statusImageView()->image(), c.badge);
        }
        // A hidden layer and a visible one with nothing stroked both count as no ring.
        EXPECT_EQ(!cell->progressShapeLayer()->isHidden() && cell->progressShapeLayer()->strokeEnd() > 0,
                  c.ring);
        EXPECT_EQ(cell->settingImageView()->isHidden(), !c.overlay);
        EXPECT_EQ(cell->isSelected(), c.selected);
        EXPECT_EQ(cell->layer()->borderWidth(), c.selected ? BackgroundSettingsNetworkCell::kLineWidth : 0);
        EXPECT_EQ(cell->layer()->borderColor(), c.selected ? main() : gfx::Color::clear());
        // Probes: the overlay fills the tile in the main colour inside its border; the badge corner
        // shows grey thumbnail when there is no badge.
        const auto inside = c.overlay ? pixelOf(main()) : pixelOf(foundation::ColorUtilities::gray92());
        EXPECT_TRUE(pixelNear({100 + 20, 200 + 34}, inside, 12));
        if (c.ring) {
            // x = 40 is only 6 points past the top centre, well within the 30 percent of the
            // outline drawn in the "downloading" row.
            EXPECT_TRUE(ringAt({40, 0.5}));
        }
    }
}

TEST_F(NetworkCellTest, TheOverlayRingsFollowDarkAppearance) {
    cell->setSelectedStatus(true);
    const auto light = foundation::ColorUtilities::background5().resolved(gfx::UserInterfaceStyle::Light);
    EXPECT_EQ(cell->settingImageView()->layer()->borderColor(), light);
    EXPECT_EQ(cell->settingImageViewInnerLine()->strokeColor(), light);
    // The cell is not touched after this. One turn has to run before the new colours are read, and
    // both the layer border and the inner line's stroke must follow.
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns(1);
    const auto dark = foundation::ColorUtilities::background5().resolved(gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ(cell->settingImageView()->layer()->borderColor(), dark);
    EXPECT_EQ(cell->settingImageViewInnerLine()->strokeColor(), dark);
}

} // namespace
} // namespace panels
