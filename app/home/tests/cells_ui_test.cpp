/*
 * Checks the geometry, border and badges of the home screen's template cells, and the footer with
 * its button. Cells and footer are built directly with fixed frames and laid out explicitly where
 * frames are compared, while the badge rules run through the home screen's configureItemBadges,
 * which combines an item's flags with counters kept in the defaults. Expected badge pictures are
 * looked up through ui::ImageAssets and compared as image objects, not as pixels. The display
 * language is shared by the whole process, so the test that switches it also has to put it back.
 */
#include "support/HomeFixture.h"

#include <home/HomeBottomView.h>
#include <home/HomeTemplateCell.h>
#include <home/HomeTemplateWithTitleCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImageView.h>

#include <ui/Button.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <core/Bundle.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace hometest;

class HomeCells : public HomeScreenTest {};

TEST_F(HomeCells, ATitleCellSizesItsImageByItsAspect) {
    // The aspect is width over height: 100 wide at 0.5 gives an image 200 high. The title starts 4
    // points below it, at 204, and is centred on the cell.
    auto cell = ui::make<home::HomeTemplateWithTitleCell>(gfx::Rect{0, 0, 100, 240});
    cell->setImageAspect(0.5);
    cell->setTitle(std::string("Sunset"));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->imageContainerView()->frame(), (gfx::Rect{0, 0, 100, 200}));
    EXPECT_EQ(cell->imageView()->frame(), (gfx::Rect{0, 0, 100, 200}));
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().minY(), 204);
    EXPECT_NEAR(cell->titleLabel()->frame().midX(), 50, 1e-9);
    // The try badge hangs 17 points over the right edge.
    EXPECT_EQ(cell->tryIcon()->frame(), (gfx::Rect{83, 0, 34, 16}));
    // The type badge lies 2 points inside the top right corner: 100 - 16 - 2 = 82.
    EXPECT_EQ(cell->typeIcon()->frame(), (gfx::Rect{82, 2, 16, 16}));
    // With clipping on, the part of the try badge beyond x = 100 would be cut off, as it runs from
    // 83 to 117.
    EXPECT_FALSE(cell->clipsToBounds());

    // No height can be divided out of an aspect of 0, so the image takes the cell's full 240
    // points and the title still keeps its gap of 4.
    cell->setImageAspect(0);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->imageContainerView()->frame(), (gfx::Rect{0, 0, 100, 240}));
    EXPECT_DOUBLE_EQ(cell->titleLabel()->frame().minY(), 244) << "the title lies below the cell";
}

TEST_F(HomeCells, HidingTheBorderClearsItsColourAndBackground) {
    auto cell = ui::make<home::HomeTemplateCell>(gfx::Rect{0, 0, 80, 80});
    auto& layer = *cell->imageContainerView()->layer();
    EXPECT_EQ(layer.borderColor(), gfx::Color::grey(0.92));
    cell->setIsHiddenBorder(true);
    EXPECT_EQ(layer.borderColor(), gfx::Color::clear());
    EXPECT_EQ(cell->imageContainerView()->backgroundColor(), gfx::Color::clear());
    // Hiding works through colour alone: the width stays 0.5, so showing the border again has just
    // the two colours to restore.
    EXPECT_DOUBLE_EQ(layer.borderWidth(), 0.5);
    cell->setIsHiddenBorder(false);
    EXPECT_EQ(layer.borderColor(), gfx::Color::grey(0.92));
    EXPECT_EQ(cell->imageContainerView()->backgroundColor(), foundation::ColorUtilities::background1());
}

// The rule behind the table: the new picture wins when its flag is set, the app was updated and
// the click count is 0. Failing that, the try picture shows when its flag is set and the usage
// count is 0; otherwise the badge is hidden. Both pictures go into the try badge's view, while the
// type badge stays hidden in each row.
TEST_F(HomeCells, TheNewBadgeShowsAfterAnUpdateUntilTheFirstClickAndTryUntilTheFirstUse) {
    auto screen = makeHome();
    auto newImage = ui::ImageAssets::named("cutout_new");
    auto tryImage = ui::ImageAssets::named("home_try");
    ASSERT_TRUE(newImage);
    ASSERT_TRUE(tryImage);
    struct Case {
        const char* what;
        bool showNew, showTry, updated;
        int clicks, uses;
        bool hidden;
        std::shared_ptr<gfx::Image> image;
    };
    // In rows that expect a hidden badge the picture is a mere filler, since it is compared for
    // visible badges alone.
    const std::vector<Case> cases{
        {"new after an update, before a click", true, true, true, 0, 0, false, newImage},
        {"new needs an update: try instead", true, true, false, 0, 0, false, tryImage},
        {"new ends with the first click", true, true, true, 1, 0, false, tryImage},
        {"try ends with the first use", false, true, true, 0, 1, true, tryImage},
        {"no flags: no badge", false, false, true, 0, 0, true, tryImage},
        {"new without try after a click: no badge", true, false, true, 2, 0, true, tryImage},
    };
    for (const auto& c : cases) {
        auto item = entry("feature");
        item.showNewIcon = c.showNew;
        item.showTryIcon = c.showTry;
        // The update flag and both counters are written in each pass, so nothing carries over from
        // the row before.
        defaults->setBool("kIsUpdateFromOldVersion", c.updated);
        defaults->setInteger("feature_clickCount", c.clicks);
        defaults->setInteger("feature_usageCount", c.uses);
        auto typeBadge = ui::make<ui::ImageView>();
        auto tryBadge = ui::make<ui::ImageView>();
        screen->configureItemBadges(*typeBadge, tryBadge.get(), item);
        EXPECT_TRUE(typeBadge->isHidden()) << c.what;
        EXPECT_EQ(tryBadge->isHidden(), c.hidden) << c.what;
        if (!c.hidden) {
            EXPECT_EQ(tryBadge->image(), c.image) << c.what;
        }
        // Without a try badge only the type badge is touched.
        auto alone = ui::make<ui::ImageView>();
        screen->configureItemBadges(*alone, nullptr, item);
        EXPECT_TRUE(alone->isHidden()) << c.what;
    }
}

TEST_F(HomeCells, TheTryBadgeIsWrittenInTheDisplayLanguage) {
    // The destructor also runs when an ASSERT leaves the test early, so a failure halfway through
    // does not leave later tests in German or Chinese.
    struct Restore {
        ~Restore() {
            foundation::LanguageUtil::setSelectedLanguage("en");
            foundation::LanguageUtil::applyLanguage();
        }
    } restore;
    const auto english = ui::ImageAssets::named("home_try");
    ASSERT_TRUE(english);
    // Each language's badge is the picture in its own folder, with its word; English is the app's own.
    for (const char* language : {"de", "zh-Hant", "en"}) {
        SCOPED_TRACE(language);
        const core::Bundle folder(core::Bundle::main().bundlePath() / (std::string(language) + ".lproj"));
        const auto own = std::string(language) == "en" ? english : ui::ImageAssets::named("home_try", folder);
        ASSERT_TRUE(own);
        if (own != english) {
            EXPECT_EQ(own->size(), english->size()) << "the badge keeps its place";
        }
        // The switch comes before the screen and the cell are made, so what is checked is the
        // picture chosen from then on, not a change to views that already exist.
        foundation::LanguageUtil::setSelectedLanguage(language);
        foundation::LanguageUtil::applyLanguage();

        auto screen = makeHome();
        auto item = entry("feature");
        item.showTryIcon = true;
        auto typeBadge = ui::make<ui::ImageView>();
        auto tryBadge = ui::make<ui::ImageView>();
        screen->configureItemBadges(*typeBadge, tryBadge.get(), item);
        EXPECT_FALSE(tryBadge->isHidden());
        EXPECT_EQ(tryBadge->image(), own);
        // A template tile made now wears it too.
        auto cell = ui::make<home::HomeTemplateCell>(gfx::Rect{0, 0, 80, 80});
        EXPECT_EQ(cell->tryIcon()->image(), own);
    }
}

TEST_F(HomeCells, TheFooterButtonRunsItsCallbackOnlyWhenSet) {
    auto footer = ui::make<home::HomeBottomView>(gfx::Rect{0, 0, 390, 252});
    footer->layoutIfNeeded();
    EXPECT_EQ(footer->tipLabel()->frame(), (gfx::Rect{0, 24, 390, 20}));
    // Margins of 20 points on both sides leave 390 - 40 = 350 for the button.
    EXPECT_EQ(footer->button()->frame(), (gfx::Rect{20, 56, 350, 44}));
    // No callback is set yet, and calling an empty std::function throws, so this click passes only
    // if the footer checks for one first.
    footer->buttonClick();
    int runs = 0;
    footer->showFeedback = [&runs] { ++runs; };
    footer->buttonClick();
    EXPECT_EQ(runs, 1);
}

} // namespace
