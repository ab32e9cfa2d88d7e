/*
 * Checks the home screen from its data up to its pixels. Stored or directly set categories go
 * through the screen's filtering into the section array, and the tests compare that array with
 * what the collection view, its cells and its headers show. Others scroll the list or change safe
 * area and appearance, then read insets, bar visibility and rendered colours. Tests that read
 * cells or pixels first present the screen and mostly let it settle, since cells exist only once
 * the list is laid out.
 */
#include "support/HomeFixture.h"

#include <home/CreationKitsCell.h>
#include <home/HomeBottomView.h>
#include <home/HomeListLayout.h>
#include <home/HomeTemplateCell.h>
#include <home/HomeTemplateSectionHeader.h>
#include <home/HomeTemplateWithTitleCell.h>

#include <foundation/NetworkImageView.h>
#include <foundation/testing/Contrast.h>

#include <ui/Button.h>
#include <ui/CollectionViewLayout.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/VisualEffectView.h>
#include <ui/Window.h>

#include <testkit/Pixels.h>

#include <core/Bundle.h>

#include <gfx/UserInterfaceStyle.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace hometest;
using home::HomeViewController;

class HomeScreen : public HomeScreenTest {};

// The array counts the kits section too: 12 categories give 1 + 10 = 11 entries at once and 1 + 12
// = 13 after a turn. With four categories nothing but the kits is there at first, and the four
// follow on the next turn.
TEST_F(HomeScreen, TheFirstTenCategoriesComeAtOnceAndTheRestOneTurnLater) {
    store(categories(12));
    auto screen = makeHome();
    // Loads the view without presenting it, so no turn has run and the first batch can be counted
    // alone.
    screen->loadViewIfNeeded();
    EXPECT_EQ(screen->dataArray().size(), 11u);
    runTurns(1);
    EXPECT_EQ(screen->dataArray().size(), 13u);

    store(categories(4));
    auto few = makeHome();
    few->loadViewIfNeeded();
    EXPECT_EQ(few->dataArray().size(), 1u) << "the kits alone first";
    runTurns(1);
    EXPECT_EQ(sectionIds(*few), (std::vector<std::string>{"c0", "c1", "c2", "c3"}));
}

TEST_F(HomeScreen, SetDataPutsTheKitsFirstAndFiltersTheLists) {
    auto screen = makeHome();
    present(screen);

    // A list with covers shows those in place of its templates, so "ignored" must not turn up in
    // the section.
    auto withCovers = category("covers", {entry("ignored")});
    withCovers.covers = std::vector<TemplateListItemModel>{entry("cover-remove"), entry("cover-canvas"),
                                                           entry("cover-enhance"), entry("cover-expand")};
    (*withCovers.covers)[0].router = "RemoveObjects";
    (*withCovers.covers)[1].router = "Canvas";
    (*withCovers.covers)[2].router = "AIEnhancer";
    (*withCovers.covers)[3].router = "kAIExpandRouter";
    // The third template leaves showInHome unset, which counts as shown; an explicit false is what
    // hides an entry.
    auto partlyHidden = category("partly", {entry("shown"), entry("hidden"), entry("absent")});
    partlyHidden.templates[0].showInHome = true;
    partlyHidden.templates[1].showInHome = false;
    auto allHidden = category("all-hidden", {entry("gone")});
    allHidden.templates[0].showInHome = false;
    // Neither templates nor covers: the section is dropped from the home list but still counted
    // among the gallery's sections below.
    auto empty = category("empty", {});
    empty.covers = std::vector<TemplateListItemModel>{};
    auto homeOnly = category("home-only", {entry("h")});
    homeOnly.onlyInHome = true;

    screen->setData({withCovers, partlyHidden, allHidden, empty, homeOnly});

    const auto& data = screen->dataArray();
    std::vector<std::string> kits;
    for (const auto& item : data.at(0).templates)
        kits.push_back(item.id);
    // Five kits carry their router as id. The last one differs, with the id kHomeKitsFilterID and
    // the router AIAvatarList.
    EXPECT_EQ(kits, (std::vector<std::string>{"RemoveObjects", "kAIExpandRouter", "AIBackground", "Canvas",
                                              "AIEnhancer", "kHomeKitsFilterID"}));
    EXPECT_EQ(data[0].templates[5].router, "AIAvatarList");
    // sectionIds() leaves the kits out, so these are entries 1 to 3 of the data. "all-hidden" is
    // gone because filtering left it without a template.
    EXPECT_EQ(sectionIds(*screen), (std::vector<std::string>{"covers", "partly", "home-only"}));

    std::vector<std::string> covers;
    for (const auto& item : data[1].templates)
        covers.push_back(item.id);
    // Covers keep their order, but three take their router as id: "cover-remove" becomes
    // "RemoveObjects", for example. The canvas cover keeps its own id.
    EXPECT_EQ(covers,
              (std::vector<std::string>{"RemoveObjects", "cover-canvas", "AIEnhancer", "kAIExpandRouter"}));
    ASSERT_EQ(data[2].templates.size(), 2u);
    EXPECT_EQ(data[2].templates[0].id, "shown");
    EXPECT_EQ(data[2].templates[1].id, "absent");

    // The gallery gets the lists as loaded, without the home-only one.
    auto sections = screen->templateListSections();
    // Five lists less the home-only one make four, so the hidden and the empty list are still
    // counted. "partly" keeps all three templates here, because the showInHome filter applies to
    // the home list alone.
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[1].id, "partly");
    EXPECT_EQ(sections[1].templates.size(), 3u);
    EXPECT_EQ(screen->originalDataArray().size(), 5u);

    // The list shows what the data says.
    EXPECT_EQ(screen->collectionView->numberOfSections(), 4);
    EXPECT_EQ(screen->collectionView->numberOfItems(1), 4);
}

TEST_F(HomeScreen, TheTopInsetFollowsTheSafeAreaAndTheOffsetResetsOnlyWhenItChanges) {
    window().setSafeAreaInsets({47, 0, 34, 0});
    auto screen = makeHome();
    present(screen);
    // The create button keeps the 375 × 128 proportions of its picture: at a width of 390 it is
    // 133.12 high, so the inset is 47 + 44 + 133.12 = 224.12.
    const double button = 390.0 * 128 / 375;
    EXPECT_DOUBLE_EQ(screen->topInsert(), 47 + 44 + button);
    EXPECT_DOUBLE_EQ(screen->collectionView->contentInset().top, screen->topInsert());
    EXPECT_DOUBLE_EQ(screen->collectionView->contentInset().bottom, 252);
    // An offset of minus the inset is the list's resting position, scrolled fully to the top.
    EXPECT_DOUBLE_EQ(screen->collectionView->contentOffset().y, -screen->topInsert());
    // The button lies in the list's own coordinates, directly above the content at y = 0, so it
    // fills the lowest part of the inset and scrolls away with the list.
    EXPECT_EQ(screen->createButton()->frame(), (gfx::Rect{0, -button, 390, button}));

    screen->collectionView->setContentOffset({0, 40});
    screen->updateLayout();
    EXPECT_DOUBLE_EQ(screen->collectionView->contentOffset().y, 40) << "same inset keeps the scroll position";
    screen->setData({});
    EXPECT_DOUBLE_EQ(screen->collectionView->contentOffset().y, 40);

    window().setSafeAreaInsets({20, 0, 0, 0});
    // The turn lets the new safe area reach the screen before its layout is updated by hand.
    runTurns(1);
    screen->updateLayout();
    // The inset is now 20 + 44 + 133.12 = 197.12. Because it changed, the list jumps back to the
    // top and gives up the offset of 40 it had kept until now.
    EXPECT_DOUBLE_EQ(screen->topInsert(), 20 + 44 + button);
    EXPECT_DOUBLE_EQ(screen->collectionView->contentOffset().y, -screen->topInsert());
    double contentHeight = screen->collectionView->collectionViewLayout()->collectionViewContentSize().height;
    // The bottom view starts where the content ends and is as high as the bottom inset, so the
    // list can be scrolled far enough to show all of it.
    EXPECT_EQ(screen->bottomView()->frame(), (gfx::Rect{0, contentHeight, 390, 252}));
}

TEST_F(HomeScreen, TheBarsFollowTheScroll) {
    auto screen = makeHome();
    present(screen);
    const double top = screen->topInsert();
    const double button = screen->createButton()->bounds().height();
    struct Case {
        double y;
        bool blurHidden;
        bool bottomHidden;
        double alpha;
    };
    // The scrolled distance is y + top. The blur appears from 30 points on, the bottom button once
    // the create button's full height has passed, and the top bar's alpha is -y / top, held at 0
    // for positive offsets: y = 200 gives 0, not a negative value. The rows on both sides of 30
    // and of the button's height pin the exact thresholds.
    const std::vector<Case> cases{
        {-top, true, true, 1},
        {29 - top, true, true, (top - 29) / top},
        {30 - top, false, true, (top - 30) / top},
        {button - top - 1, false, true, (top - button + 1) / top},
        {button - top, false, false, (top - button) / top},
        {-top / 2, false, true, 0.5},
        {200, false, false, 0},
    };
    for (const auto& c : cases) {
        // No turn runs between this and the checks, so the bars have to be updated while the
        // offset is being set.
        screen->collectionView->setContentOffset({0, c.y});
        EXPECT_EQ(screen->effectView->isHidden(), c.blurHidden) << c.y;
        EXPECT_EQ(screen->bottomButton->isHidden(), c.bottomHidden) << c.y;
        EXPECT_NEAR(screen->topBarImageView->alpha(), c.alpha, 1e-9) << c.y;
    }
}

TEST_F(HomeScreen, LightShowsTheGradientAndTopBarDarkAFlatGreyAndASwitchReloads) {
    auto list = category("dark", {entry("t")});
    // The order matters: the first path is the light thumbnail, the second the dark one.
    list.templates[0].thumbnail.list = {"corvane/t_light.png", "corvane/t_dark.png"};
    store({list});
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    auto screen = makeHome();
    present(screen);
    settle();

    const auto& colors = screen->gradientLayer()->colors();
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0], gfx::Color::grey(0.95));
    EXPECT_EQ(colors[1], gfx::Color::white());
    EXPECT_FALSE(screen->topBarImageView->isHidden());
    EXPECT_DOUBLE_EQ(screen->topBarImageView->alpha(), 1);
    // Beside the list, below the top bar: the gradient, 0.95 at the top to white at 640.
    EXPECT_TRUE(pixelNear({4, 320}, {248, 248, 248, 255}, 4));
    auto cell = dynamic_cast<home::HomeTemplateCell*>(screen->collectionView->cellForItem({1, 0}));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->imageView()->imageURL());
    EXPECT_NE(cell->imageView()->imageURL()->find("t_light.png"), std::string::npos);

    // Switches the screen that is already showing, so the colours and thumbnails have to change in
    // place. The cell is looked up again afterwards, because a reload may put another cell at the
    // same index path.
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    settle();
    const auto& dark = screen->gradientLayer()->colors();
    ASSERT_EQ(dark.size(), 2u);
    // Both stops are equal, which makes the gradient a flat colour: 0.07 × 255 is about 18, the
    // value of the pixels below.
    EXPECT_EQ(dark[0], gfx::Color::rgb(0.07, 0.07, 0.07));
    EXPECT_EQ(dark[1], gfx::Color::rgb(0.07, 0.07, 0.07));
    EXPECT_TRUE(screen->topBarImageView->isHidden());
    // The alpha changes as well as the hidden flag; the unscrolled list had 1 in light.
    EXPECT_DOUBLE_EQ(screen->topBarImageView->alpha(), 0.3);
    EXPECT_TRUE(pixelNear({4, 320}, {18, 18, 18, 255}, 3));
    EXPECT_TRUE(pixelNear({4, 20}, {18, 18, 18, 255}, 3)) << "no top bar image in dark";
    // The reload picked the dark thumbnail.
    cell = dynamic_cast<home::HomeTemplateCell*>(screen->collectionView->cellForItem({1, 0}));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->imageView()->imageURL());
    EXPECT_NE(cell->imageView()->imageURL()->find("t_dark.png"), std::string::npos);
}

TEST_F(HomeScreen, TheCreateBannersCirclesStayInsideItsRoundedEdgeInDark) {
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    auto screen = makeHome();
    present(screen);
    settle();
    const auto frame = snapshot();
    ASSERT_NE(frame, nullptr);
    const ui::Button& banner = *screen->createButton();
    const gfx::Rect area = banner.convert(banner.bounds(), nullptr);
    // The banner's picture is 375 × 128 with the rounded card at (16, 10, 343, 108), corner 22; its
    // circles sit at (330, 30) r 38 and (40, 110) r 30, each reaching over the card's edge.
    const auto at = [&](double x, double y) {
        // Maps a point of the 375 × 128 picture to the window, so the points below hold for
        // whatever size the banner is laid out at.
        return gfx::Point{area.minX() + x * area.width() / 375, area.minY() + y * area.height() / 128};
    };
    // Ten points left of the card and clear of both circles, so this pixel is plain screen
    // background. The points below are compared with it.
    const gfx::Point beside = at(6, 64);
    const testkit::Pixel background = pixelAt(*frame, beside.x, beside.y);
    EXPECT_TRUE(testkit::near(background, {18, 18, 18, 255}, 3)) << background;
    // Each point lies inside a circle but outside the card: (330, 5) is above its top edge at 10,
    // (364, 30) right of 359, (40, 123) below 118 and (12, 110) left of 16. (18, 116) is within
    // the card's rectangle but outside its rounding: it is 28.3 from the corner's centre at (38,
    // 96), more than the radius of 22.
    for (const gfx::Point outside : {at(330, 5), at(364, 30), at(40, 123), at(12, 110), at(18, 116)})
        EXPECT_TRUE(pixelNear(*frame, outside.x, outside.y, background, 3)) << outside.x << "," << outside.y;
}

// The strongest contrast between any pixel of `area` (window points) and `background`.
double strongestContrast(const gfx::Image& frame, gfx::Rect area, testkit::Pixel background) {
    // 1 is the lowest contrast ratio there is, two equal colours, so an empty area returns 1 and
    // fails either threshold.
    double best = 1;
    // Steps of a third of a point visit each pixel of a snapshot with three pixels per point. The
    // maximum is taken because glyph edges blend into the background and the gaps between strokes
    // are background.
    for (double y = area.minY(); y < area.maxY(); y += 1.0 / 3)
        for (double x = area.minX(); x < area.maxX(); x += 1.0 / 3)
            best =
                std::max(best, foundation::testing::contrastRatio(testkit::pixelAt(frame, x, y), background));
    return best;
}

TEST_F(HomeScreen, TheTitleAndTheGearReadInBothAppearances) {
    for (const auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
        SCOPED_TRACE(style == gfx::UserInterfaceStyle::Dark ? "dark" : "light");
        window().setOverrideUserInterfaceStyle(style);
        // A new screen for each style, made after the override, so it starts in that appearance
        // instead of being switched to it.
        auto screen = makeHome();
        present(screen);
        settle();
        auto frame = snapshot();
        ASSERT_NE(frame, nullptr);
        // Both rectangles are taken in window coordinates, since the snapshot is sampled in window
        // points.
        const gfx::Rect logo = screen->logoImageView->convert(screen->logoImageView->bounds(), nullptr);
        const ui::View& glyph = *screen->settingButton->imageView();
        const gfx::Rect gear = glyph.convert(glyph.bounds(), nullptr);
        // The background just below the top bar's controls, between the logo and the gear.
        const testkit::Pixel background = pixelAt(*frame, (logo.maxX() + gear.minX()) / 2, logo.midY());
        // The name "Corvane", right of the logo's mark: text wants 4.5 : 1.
        const gfx::Rect name{logo.minX() + logo.width() * 0.3, logo.minY(), logo.width() * 0.7,
                             logo.height()};
        EXPECT_GE(strongestContrast(*frame, name, background), 4.5);
        // A control's symbol wants 3 : 1.
        EXPECT_GE(strongestContrast(*frame, gear, background), 3.0);
    }
}

TEST_F(HomeScreen, EveryKitShowsItsTitleAndItsTryBadgeClearOfTheNextKit) {
    auto screen = makeHome();
    present(screen);
    settle();
    auto& list = *screen->collectionView;
    const auto& kits = screen->dataArray().at(0).templates;
    ASSERT_EQ(kits.size(), 6u);
    for (int item = 0; item < int(kits.size()); ++item) {
        SCOPED_TRACE(kits[size_t(item)].id);
        auto* cell = dynamic_cast<home::CreationKitsCell*>(list.cellForItem({0, item}));
        if (!cell) // beyond the screen's right edge
            continue;
        // The title has room for its text: a label shorter than one line shows nothing.
        const gfx::Size needed = cell->label->sizeThatFits({cell->label->bounds().width(), 1000});
        EXPECT_FALSE(cell->label->text().empty());
        // Asks for one line at most, even where the text wants two, with half a point of slack for
        // rounding.
        EXPECT_GE(cell->label->bounds().height() + 0.5,
                  std::min(needed.height, cell->label->font().lineHeight()));
        // Null for the last kit and for a neighbour that has no cell on screen; the overlap check
        // is then skipped.
        auto* next = list.cellForItem({0, item + 1});
        if (cell->tryIcon->isHidden() || !next)
            continue;
        // Brings the badge into the list's coordinates, in which the next cell's frame is given.
        const gfx::Rect badge = cell->tryIcon->convert(cell->tryIcon->bounds(), &list);
        // A badge that just touches the next kit passes, as their intersection then has no area.
        EXPECT_TRUE(badge.intersection(next->frame()).isNull() || badge.intersection(next->frame()).isEmpty())
            << "the badge reaches into the next kit";
    }
}

TEST_F(HomeScreen, TheBuiltInCreationKitsShowTheirNames) {
    const auto builtIn = core::Bundle::main().path("ios_template_packs", "json");
    ASSERT_TRUE(builtIn);
    // Reads the template file from the main bundle in place of the fixture's default source.
    auto screen = makeHome(*builtIn);
    present(screen);
    settle();
    const auto& sections = screen->dataArray();
    // Here "kits" is a category from that file, found by id, because the screen's own kits row
    // comes first in the array.
    const auto kits =
        std::find_if(sections.begin(), sections.end(), [](const auto& s) { return s.id == "kits"; });
    ASSERT_NE(kits, sections.end());
    const int section = int(kits - sections.begin());
    ASSERT_EQ(kits->templates.size(), 3u);
    for (int item = 0; item < 3; ++item) {
        auto* cell = dynamic_cast<home::HomeTemplateWithTitleCell*>(
            screen->collectionView->cellForItem({section, item}));
        ASSERT_NE(cell, nullptr) << item;
        const std::string shown = cell->titleLabel()->text();
        EXPECT_FALSE(shown.empty()) << item;
        // The whole name shows under the tile, within the item.
        EXPECT_LE(cell->titleLabel()->frame().maxY(), cell->bounds().height() + 0.5) << shown;
        // Measured with 1000 points of width the text does not wrap, so the label has to be as
        // wide as the whole name on one line.
        EXPECT_GE(cell->titleLabel()->frame().width() + 0.5,
                  cell->titleLabel()->sizeThatFits({1000, 1000}).width)
            << shown;
    }
}

TEST_F(HomeScreen, TheKitsHeaderHasNoTitleButtonOrIcon) {
    auto list = category("titled", {entry("t")});
    list.tabIcon = "corvane/tab.png";
    store({list});
    auto screen = makeHome();
    present(screen);
    settle();
    auto* kits = dynamic_cast<home::HomeTemplateSectionHeader*>(
        screen->collectionView->supplementaryView(ui::CollectionView::elementKindSectionHeader, {0, 0}));
    ASSERT_NE(kits, nullptr);
    EXPECT_EQ(kits->titleLabel->text(), "");
    // The header holds its button weakly, hence the lock.
    EXPECT_TRUE(kits->button.lock()->isHidden());
    EXPECT_FALSE(kits->showMore);
    EXPECT_EQ(kits->iconImageView->image(), nullptr);
    // Without a title the header shrinks to a strip of 8 points, against 42 for a titled section.
    EXPECT_DOUBLE_EQ(kits->frame().height(), 8);

    auto* titled = dynamic_cast<home::HomeTemplateSectionHeader*>(
        screen->collectionView->supplementaryView(ui::CollectionView::elementKindSectionHeader, {1, 0}));
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->titleLabel->text(), "Category titled");
    EXPECT_DOUBLE_EQ(titled->frame().height(), 42);
    // Across the list a header keeps to its row's insets of 16, its own leading inset of 4 inside them.
    const gfx::Rect header = titled->convert(titled->bounds(), screen->collectionView.get());
    EXPECT_DOUBLE_EQ(header.minX(), 16 + 4);
    EXPECT_DOUBLE_EQ(header.maxX(), screen->collectionView->bounds().width() - 16);
}

TEST_F(HomeScreen, TheKitsRowShowsSixKitsWithTheirTitles) {
    auto screen = makeHome();
    present(screen);
    settle();
    auto* first = screen->collectionView->cellForItem({0, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->frame().width(), 80);
    auto* second = screen->collectionView->cellForItem({0, 1});
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(second->frame().minX() - first->frame().maxX(), 8);
    // Each title gets the whole two-line area the tallest title set.
    auto* kit = dynamic_cast<home::CreationKitsCell*>(first);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->label->text(), "Remove Objects");
    // The title gets what the cell has left after 56 points, so its height follows the cell's,
    // which the layout works out from the whole kits section.
    EXPECT_NEAR(kit->label->frame().height(), kit->frame().height() - 56, 1e-6);
    EXPECT_NEAR(kit->frame().height(), home::HomeListLayout::kitItemHeight(screen->dataArray()[0]), 1e-6);
    EXPECT_FALSE(kit->imageView->image() == nullptr) << "the kit's icon";
    EXPECT_TRUE(kit->tryIcon->isHidden());
    EXPECT_TRUE(kit->typeIcon->isHidden());
    // The expand kit is new to try: its "try" badge shows until its first use.
    auto* expand = dynamic_cast<home::CreationKitsCell*>(second);
    ASSERT_NE(expand, nullptr);
    EXPECT_FALSE(expand->tryIcon->isHidden());
    EXPECT_EQ(screen->dataArray().at(0).templates.size(), 6u);
    // Showing the kits and a "try" badge must record no event beyond the single page view.
    EXPECT_EQ(analytics.names(), (std::vector<std::string>{"PV"}));
}

} // namespace
