/*
 * Tests the template gallery from its geometry up to whole user journeys. The masonry tests call
 * the layout directly and compare it with frames worked out by hand. The screen tests push a
 * TemplateListVC through the fixture's open, drive it with touches or direct calls, and check that
 * the pages, the title strip and the cells agree; a recording strip can take the real one's place
 * to show what the pages tell it. The last two tests put a local server behind the resource host
 * setting, which has to point there before a screen asks for pictures or packages and is turned
 * back at the end.
 */
#include "support/RoutesFixture.h"

#include <home/CoreNetworkAnimationView.h>
#include <home/HomeTemplateCell.h>
#include <home/HomeTemplateWithTitleCell.h>
#include <home/Template/TemplateListVC.h>
#include <home/Template/TemplateMasonry.h>

#include <home/HomeTemplateSectionHeader.h>

#include <avatar/AvatarAnimation.h>

#include <editor/EditRenderView.h>
#include <editor/EditViewController.h>

#include <materials/Template/DownloadProgressView.h>
#include <materials/Template/TemplateDownloadView.h>

#include <panels/Interfaces.h>
#include <panels/TemplateMenuCell.h>
#include <panels/TemplateMenuView.h>

#include <foundation/NetworkImagePlaceholder.h>
#include <foundation/NetworkImageView.h>

#include <net/HttpClient.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewLayout.h>
#include <ui/ControlEvent.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ProgressHUD.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <gfx/TextLayout.h>

#include <core/FileManager.h>

#include <gfx/ImageEncoder.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/ZipWriter.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>

namespace {

using namespace hometest;
using home::TemplateListVC;
using Names = std::vector<std::string>;

// Initialised with the program's other globals, so programHome() is called before the tests run
// and not when one of them first needs the folder.
const testkit::TemporaryFolder& s_home = programHome();

// Measures a title wrapped at the column width with no limit on its height. It gives the tests an
// expected value of their own, so the font and size here must match what the masonry uses or the
// exact comparisons fail.
double titleHeight(const std::string& title, double width) {
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::namedOrSystem("SFUIText-Medium", 12);
    return gfx::TextLayout::measure(gfx::AttributedString(title, attributes),
                                    {width, gfx::TextLayout::unlimited})
        .height;
}

// ---- The masonry ------------------------------------------------------------------------------------

TEST(TemplateMasonry, CoversGoToTheShorterColumnTiesLeftAndBadRatiosAreSquares) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Cover {
        double width, height;
        gfx::Rect frame;
    };
    // Two columns share 375 points with a margin on both sides and a gap between them, 16 each:
    // (375 − 3 × 16) / 2 = 163.5. The right column therefore starts at 16 + 163.5 + 16 = 195.5.
    const double w = 163.5;
    // A cover is w × height / width high, and the next one in its column starts 16 below it. Cover
    // 0 moves the left column on to 195.5, and cover 1, 327 high, moves the right one to 359.
    // Cover 2 is 81.75 high, so the left column goes on at 293.25, still above 359, and takes
    // cover 3 as well. That leaves it at 472.75, so cover 4 goes right.
    const std::vector<Cover> covers{
        {1, 1, {16, 16, w, w}},         // both at 16: left
        {1, 2, {195.5, 16, w, 2 * w}},  // right is shorter
        {2, 1, {16, 195.5, w, w / 2}},  // left 195.5 < right 359
        {0, 1, {16, 293.25, w, w}},     // a width of 0: a square
        {1, 0, {195.5, 359, w, w}},     // a height of 0: a square
        {0, 0, {16, 472.75, w, w}},     // 0 ÷ 0: a square
        {nan, 1, {195.5, 538.5, w, w}}, // not a number
        {-3, 1, {16, 652.25, w, w}},    // negative
    };
    std::vector<TemplateListItemModel> items;
    for (size_t i = 0; i < covers.size(); ++i)
        items.push_back(entry("t" + std::to_string(i), covers[i].width, covers[i].height));
    auto page = home::TemplateMasonry::layout(category("c", items), 375);
    ASSERT_EQ(page.frames.size(), covers.size());
    for (size_t i = 0; i < covers.size(); ++i) {
        EXPECT_EQ(page.frames[i], covers[i].frame) << i;
        // Checked apart from the frame, so that a ratio that slipped through as infinite or not a
        // number is reported as such.
        EXPECT_TRUE(std::isfinite(page.frames[i].height())) << i;
    }
    // The left column is the longer one: its last cover starts at 652.25 and ends at 815.75, while
    // the right one ends at 702. The bottom margin makes 831.75.
    EXPECT_DOUBLE_EQ(page.height, 652.25 + w + 16);
    EXPECT_DOUBLE_EQ(home::TemplateMasonry::columnWidth(375), 163.5);

    // Equal columns: the next cover goes left.
    auto squares = home::TemplateMasonry::layout(category("s", {entry("a"), entry("b"), entry("c")}), 375);
    // After one square each, both columns go on at 16 + 163.5 + 16 = 195.5, so the third cover
    // shows the tie rule further down the page too.
    EXPECT_EQ(squares.frames[2], (gfx::Rect{16, 195.5, w, w}));
    EXPECT_DOUBLE_EQ(squares.height, 195.5 + w + 16);

    // No templates: an empty page as high as the margin.
    EXPECT_DOUBLE_EQ(home::TemplateMasonry::layout(category("e", {}), 375).height, 16);
}

TEST(TemplateMasonry, TitlesAddTheirMeasuredHeightFromTheKeyElseTheName) {
    const double w = 163.5;
    const std::string longName = "A rather long template name that needs several lines";
    // Carries both a key and the long name. Its expected height comes from the key's text alone,
    // which shows that the key wins over the name.
    auto keyed = entry("keyed");
    keyed.localizableNameKey = "create";
    keyed.name = longName;
    auto named = entry("named");
    named.name = longName;
    auto untitled = entry("untitled");
    auto blank = entry("blank");
    // An empty name has to count as no title: the cover gets neither a line of text nor the 4
    // points between picture and title.
    blank.name = "";
    auto list = category("c", {keyed, named, untitled, blank});

    list.showTitle = true;
    auto page = home::TemplateMasonry::layout(list, 375);
    double keyHeight = titleHeight(foundation::LanguageUtil::stringWithKey("create"), w);
    double nameHeight = titleHeight(longName, w);
    // If both texts had the same height, the checks below would pass even when the masonry
    // measured the wrong one.
    ASSERT_GT(nameHeight, keyHeight) << "the long name must wrap for this test to tell them apart";
    EXPECT_DOUBLE_EQ(page.frames[0].height(), w + keyHeight + 4);
    EXPECT_DOUBLE_EQ(page.frames[1].height(), w + nameHeight + 4);
    EXPECT_DOUBLE_EQ(page.frames[2].height(), w);
    EXPECT_DOUBLE_EQ(page.frames[3].height(), w);
    // The group is as high as the taller column.
    double left = 16 + (w + keyHeight + 4) + 16 + w + 16;
    // The keyed cover goes left and the named one right. The keyed one is lower, so the untitled
    // cover follows it on the left, and the blank one lands on the right. Each column thus holds
    // one titled and one plain cover, and either sum may be the larger.
    double right = 16 + (w + nameHeight + 4) + 16 + w + 16;
    EXPECT_DOUBLE_EQ(page.height, std::max(left, right));

    // The same names and key stay in place; with the switch off they must add nothing to the
    // height.
    list.showTitle = false;
    page = home::TemplateMasonry::layout(list, 375);
    for (const auto& frame : page.frames)
        EXPECT_DOUBLE_EQ(frame.height(), w);
}

// ---- The screen -------------------------------------------------------------------------------------

// A strip that records what the pages tell it.
class RecordingMenu : public panels::TemplateMenuView {
public:
    using panels::TemplateMenuView::TemplateMenuView;
    // Both overrides note the call and then pass it on, so the strip still scrolls and selects as
    // the real one does and its selectedIndex stays meaningful.
    void scrollToProgress(bool animated, double x) override {
        progress.emplace_back(animated, x);
        panels::TemplateMenuView::scrollToProgress(animated, x);
    }
    void selectIndex(int index, bool animated) override {
        selections.emplace_back(animated, index);
        panels::TemplateMenuView::selectIndex(index, animated);
    }
    // Pairs hold the animated flag first and the position in pages second; selections has the same
    // order with an index. Entries stay in call order, so back() is the latest.
    std::vector<std::pair<bool, double>> progress;
    std::vector<std::pair<bool, int>> selections;
};

// Extends the routes fixture, whose root() already holds the home screen, with helpers to build
// categories, open the gallery and read its pages. Tests that need a particular start page pass
// its id to open.
class TemplateGallery : public RoutesTest {
protected:
    TemplateGallery() {
        panels::registerInterfaces();
        analytics.take();
    }
    ~TemplateGallery() override {
        // The shared config outlives a test, so a setting left at light or dark would change which
        // thumbnails the following tests see.
        foundation::AppConfig::shared().setAppearance(0);
        window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Unspecified);
    }

    // Categories c0...c<count-1>, each with `perCategory` squares.
    static std::vector<TemplateListModel> lists(int count, int perCategory = 6) {
        // Ids are built from both counters: lists(2, 3) gives c0 with c0-0, c0-1 and c0-2, and c1
        // likewise. With perCategory 0 the categories come out empty, and the caller fills in
        // templates of its own.
        std::vector<TemplateListModel> out;
        for (int i = 0; i < count; ++i) {
            std::string id = "c" + std::to_string(i);
            std::vector<TemplateListItemModel> items;
            for (int k = 0; k < perCategory; ++k)
                items.push_back(entry(id + "-" + std::to_string(k)));
            out.push_back(category(id, items));
        }
        return out;
    }

    std::shared_ptr<TemplateListVC> open(std::vector<TemplateListModel> categories,
                                         std::optional<std::string> selectedID = std::nullopt) {
        auto gallery = ui::make<TemplateListVC>();
        // The wanted id and the data are set before the push, so the screen has both when it first
        // appears. settle() then lets the layout finish before a test reads offsets or cells.
        gallery->selectedID = std::move(selectedID);
        gallery->setDataArray(std::move(categories));
        root().pushViewController(gallery, false);
        settle();
        return gallery;
    }

    static double pageWidth(const TemplateListVC& gallery) {
        return gallery.collectionView->bounds().width();
    }
    // Offset counted in pages: 2 means page 2 fills the view, 1.5 means the view stands halfway
    // between pages 1 and 2.
    static double pageOffset(const TemplateListVC& gallery) {
        return gallery.collectionView->contentOffset().x / pageWidth(gallery);
    }
    // Null when the item has no cell at the moment or its cell is of another class, so callers
    // check the result before using it.
    template <class Cell> static Cell* cell(const TemplateListVC& gallery, int section, int item) {
        return dynamic_cast<Cell*>(gallery.collectionView->cellForItem({section, item}));
    }
    // Swaps in a recording strip with the same titles and selection.
    static std::shared_ptr<RecordingMenu> recordStrip(TemplateListVC& gallery) {
        // The new strip takes frame, parent, titles, selection and callback from the old one, so
        // gallery.menuView may be replaced only after these have been read. From then on the
        // gallery's calls reach the recorder.
        auto strip = ui::make<RecordingMenu>(gallery.menuView->frame());
        gallery.menuView->superview()->addSubview(strip);
        strip->reloadData(gallery.menuView->dataArray(), gallery.menuView->selectedIndex());
        strip->selectedIndexChanged = gallery.menuView->selectedIndexChanged;
        gallery.menuView->removeFromSuperview();
        gallery.menuView = strip;
        return strip;
    }

    // One finger down at `from`, moved to `to`, held there, and lifted without speed.
    void slowDrag(gfx::Point from, gfx::Point to, bool lift = true) {
        using Phase = ui::Touch::Phase;
        host().sendTouches({{1, Phase::Began, from}});
        // Twelve moves 0.02 s apart make a drag of 0.24 s. Without lift the touch with id 1 stays
        // down, and the caller has to go on with that id and end it.
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            advance(0.02);
            double t = double(i) / steps;
            host().sendTouches(
                {{1, Phase::Moved, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}}});
        }
        if (!lift)
            return;
        // The pause and a further move to the same point bring the finger's speed to nothing, so
        // lifting it does not throw the scroll view onwards.
        advance(0.3);
        host().sendTouches({{1, Phase::Moved, to}});
        host().sendTouches({{1, Phase::Ended, to}});
    }
};

TEST_F(TemplateGallery, OpensOnTheSelectedCategoryAndDropsCategoriesWithoutTemplates) {
    auto categories = lists(4);
    categories[1].templates.clear();
    // Covers alone do not keep a category in the gallery; c1 has no templates left and must still
    // be dropped.
    categories[1].covers = std::vector<TemplateListItemModel>{entry("cover")};
    categories[3].localizable = std::map<std::string, std::string>{{"en", "Fourth"}, {"de", "Vierte"}};
    struct Case {
        std::optional<std::string> selectedID;
        int page;
    };
    // With c1 dropped the pages are c0, c2 and c3, so c3 opens on page 2 and not on its old index
    // 3. Asking for c1 itself falls back to page 0, just like an unknown id or none.
    for (const auto& c : {Case{"c3", 2}, Case{"unknown", 0}, Case{std::nullopt, 0}, Case{"c1", 0}}) {
        auto gallery = open(categories, c.selectedID);
        std::string what = c.selectedID.value_or("none");
        EXPECT_EQ(gallery->dataArray().size(), 3u) << what;
        EXPECT_EQ(gallery->defaultSelectIndex(), c.page) << what;
        EXPECT_EQ(gallery->collectionView->numberOfSections(), 3) << what;
        EXPECT_EQ(gallery->menuView->dataArray(),
                  (Names{categories[0].localizedName(foundation::LanguageUtil::currentLanguage()),
                         categories[2].localizedName(foundation::LanguageUtil::currentLanguage()),
                         categories[3].localizedName(foundation::LanguageUtil::currentLanguage())}))
            << what;
        EXPECT_EQ(gallery->menuView->selectedIndex(), c.page) << what;
        EXPECT_EQ(gallery->menuView->defaultSelected, c.page) << what;
        // The strip's own list has to mark the title too; checking selectedIndex alone would miss
        // a title that is chosen but not shown as selected.
        EXPECT_EQ(gallery->menuView->collectionView()->indexPathsForSelectedItems(),
                  (std::vector<ui::IndexPath>{{0, c.page}}))
            << what;
        EXPECT_DOUBLE_EQ(pageOffset(*gallery), c.page) << what;
        // Each case pushes a gallery of its own, so this one is popped before the next opens.
        root().popViewController(false);
        settle();
    }
}

TEST_F(TemplateGallery, EachPageIsAMasonryThatScrollsOnItsOwn) {
    auto gallery = open(lists(3, 12));
    auto& pages = *gallery->collectionView;
    double width = pageWidth(*gallery);
    EXPECT_DOUBLE_EQ(width, 390);
    EXPECT_TRUE(pages.isPagingEnabled());
    EXPECT_FALSE(pages.showsHorizontalScrollIndicator());
    // The outer list moves sideways between pages, so it declines the scroll-to-top request;
    // moving up and down belongs to each page's own scroller.
    EXPECT_FALSE(gallery->scrollViewShouldScrollToTop(pages));
    EXPECT_DOUBLE_EQ(pages.contentSize().width, 3 * width);
    // The expected frames come from the same masonry call at the same width. They are relative to
    // the page: the first cover of page 1 starts at x = 16, not at 390 + 16.
    auto page = home::TemplateMasonry::layout(gallery->dataArray()[1], width);
    for (int item = 0; item < 12; ++item) {
        auto attributes = pages.collectionViewLayout()->layoutAttributesForItem({1, item});
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->frame, page.frames[size_t(item)]) << item;
    }
    // The section's scroller sits at its page's place in the outer content, x = 390 for page 1,
    // and its content is as high as that page's masonry. This is what lets one page scroll while
    // the others stay.
    auto* scroller = pages.scrollViewForSection(1);
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->frame(), (gfx::Rect{width, 0, width, pages.bounds().height()}));
    EXPECT_DOUBLE_EQ(scroller->contentSize().height, page.height);
    EXPECT_EQ(pages.collectionViewLayout()->orthogonalSection(1)->behavior,
              ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous);
}

TEST_F(TemplateGallery, TheStripFollowsThePagesAndJumpsThem) {
    auto gallery = open(lists(6), "c1");
    auto strip = recordStrip(*gallery);
    double width = pageWidth(*gallery);
    gfx::Point middle = centerOf(*gallery->collectionView);

    // Dragging from page 1 half a page on: the strip is told 1.5, animated.
    slowDrag({middle.x + 150, middle.y}, {middle.x + 150 - width / 2, middle.y}, false);
    // The pan starts moving the pages only after a few points: the finger makes up for them.
    double shortfall = 1.5 * width - gallery->collectionView->contentOffset().x;
    advance(0.02);
    host().sendTouches({{1, ui::Touch::Phase::Moved, {middle.x + 150 - width / 2 - shortfall, middle.y}}});
    ASSERT_FALSE(strip->progress.empty());
    EXPECT_DOUBLE_EQ(gallery->collectionView->contentOffset().x, 1.5 * width);
    EXPECT_EQ(strip->progress.back(), (std::pair<bool, double>{true, 1.5}));
    // Halfway between two titles the later one already counts as selected: 1.5 gives 2.
    EXPECT_EQ(strip->selectedIndex(), 2);

    // A little further and lifted: the pages settle on page 2, which the strip selects, animated.
    advance(0.3);
    // The finger is now 0.6 of a page, 234 points, from its start. Even less the few points the
    // pan swallowed, that is past the middle, so the pages go on to 2 and not back to 1.
    host().sendTouches({{1, ui::Touch::Phase::Moved, {middle.x + 150 - width * 0.6, middle.y}}});
    host().sendTouches({{1, ui::Touch::Phase::Ended, {middle.x + 150 - width * 0.6, middle.y}}});
    settle();
    settle();
    EXPECT_DOUBLE_EQ(pageOffset(*gallery), 2);
    ASSERT_FALSE(strip->selections.empty());
    EXPECT_EQ(strip->selections.back(), (std::pair<bool, int>{true, 2}));
    EXPECT_EQ(strip->selectedIndex(), 2);

    // A tap on title 3 jumps there at once; a title without a page changes nothing.
    strip->progress.clear();
    // Calls the callback directly, as the strip would after a tap; recordStrip copied it, so the
    // gallery answers as usual.
    gallery->menuView->selectedIndexChanged(3);
    EXPECT_DOUBLE_EQ(gallery->collectionView->contentOffset().x, 3 * width);
    EXPECT_FALSE(gallery->collectionView->isDecelerating());
    // The pages run from 0 to 5, so these are one before the first, one after the last and one far
    // outside.
    for (int index : {-1, 6, 40}) {
        gallery->menuView->selectedIndexChanged(index);
        EXPECT_DOUBLE_EQ(gallery->collectionView->contentOffset().x, 3 * width) << index;
    }
}

TEST_F(TemplateGallery, ATapOnTheStripShowsItsPage) {
    auto gallery = open(lists(4));
    // Goes through a real touch on the title's cell, so it also covers the way from the strip's
    // list to the callback. The titles form a single section, hence {0, 2} for the third.
    auto* pill =
        dynamic_cast<panels::TemplateMenuCell*>(gallery->menuView->collectionView()->cellForItem({0, 2}));
    ASSERT_NE(pill, nullptr);
    tap(*pill);
    // Two turns of the loop are enough because the jump is not animated.
    runTurns(2);
    EXPECT_DOUBLE_EQ(pageOffset(*gallery), 2);
    EXPECT_EQ(gallery->menuView->selectedIndex(), 2);
}

TEST_F(TemplateGallery, ARelayoutKeepsTheCurrentPage) {
    auto gallery = open(lists(5), "c3");
    ASSERT_DOUBLE_EQ(pageOffset(*gallery), 3);
    // The offset in points has to change for the page to stay: page 3 lies at 3 × 390 = 1170
    // before and at 3 × 430 = 1290 after. An offset left at 1170 would show page 2.72.
    host().window().setFrame({0, 0, 430, 932});
    gallery->view()->setFrame({0, 0, 430, 932});
    settle();
    EXPECT_DOUBLE_EQ(pageWidth(*gallery), 430);
    EXPECT_DOUBLE_EQ(pageOffset(*gallery), 3);
    EXPECT_EQ(gallery->collectionView->collectionViewLayout()->layoutAttributesForItem({3, 1})->frame,
              home::TemplateMasonry::layout(gallery->dataArray()[3], 430).frames[1]);
}

TEST_F(TemplateGallery, CellsShowTheirTitleThumbnailAnimationAndBadges) {
    auto titled = lists(1, 0).front();
    titled.showTitle = true;
    auto wide = entry("wide", 4, 3);
    wide.name = "Wide";
    wide.thumbnail.list.light = "t/wide.png";
    wide.thumbnail.list.dark = "t/wide_dark.png";
    // Set so that the home and list pictures differ; otherwise the check that the gallery asks for
    // the list picture would prove nothing.
    wide.thumbnail.home = materials::DynamicThumbnailIcon{"t/wide_home.png", std::nullopt};
    wide.animation = "http://127.0.0.1:9/a/wide.json";
    titled.templates = {wide};

    auto plain = lists(1, 0).front();
    plain.id = "plain";
    auto local = entry("local");
    // An item with both a bundled picture and a path: the bundled one wins and no URL is asked
    // for. The next item names a picture that does not exist and has to fall back to its path.
    local.localThumbnail = "home_create";
    local.thumbnail.list.light = "t/local.png";
    // A relative path, expected further down with the resource host in front of it. The animation
    // of the wide item is a full URL and stays as it is.
    local.animation = "anim/local.json";
    auto missing = entry("missing");
    missing.localThumbnail = "no_such_image";
    missing.thumbnail.list.light = "t/missing.png";
    auto fresh = entry("fresh");
    fresh.showNewIcon = true;
    plain.templates = {local, missing, fresh};

    // The badge depends on both values: the update flag has to be set and the item's click count
    // still at 0.
    standard().setBool("kIsUpdateFromOldVersion", true);
    standard().setInteger("fresh_clickCount", 0);
    auto gallery = open({titled, plain});

    auto* title = cell<home::HomeTemplateWithTitleCell>(*gallery, 0, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->imageAspect(), 4.0 / 3.0);
    EXPECT_EQ(title->title(), std::optional<std::string>("Wide"));
    EXPECT_EQ(title->imageView()->imageURL(), wide.thumbnailURL(false, false));
    EXPECT_NE(wide.thumbnailURL(false, false), wide.thumbnailURL(false, true)) << "not the home variant";
    EXPECT_EQ(title->animationView()->animationUrl(), std::optional<std::string>(*wide.animation));
    EXPECT_EQ(title->animationView()->referenceTime(), std::optional(gallery->referenceTime()));
    EXPECT_EQ(title->animationView()->animationView()->referenceTime, std::optional(gallery->referenceTime()))
        << "the sample runs in step with the list";

    // The strip and the pages are moved separately here. Page 1 has to be on screen before its
    // cells are fetched, since cell returns null for an item without one.
    gallery->menuView->selectIndex(1, false);
    gallery->showPage(1);
    settle();
    auto* first = cell<home::HomeTemplateCell>(*gallery, 1, 0);
    auto* second = cell<home::HomeTemplateCell>(*gallery, 1, 1);
    auto* third = cell<home::HomeTemplateCell>(*gallery, 1, 2);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(dynamic_cast<home::HomeTemplateWithTitleCell*>(first), nullptr);
    EXPECT_EQ(first->imageView()->image(), ui::ImageAssets::named("home_create"));
    EXPECT_EQ(first->imageView()->imageURL(), std::nullopt);
    EXPECT_EQ(first->animationView()->animationUrl(),
              std::optional<std::string>("http://127.0.0.1:9/anim/local.json"));
    EXPECT_EQ(second->imageView()->imageURL(),
              std::optional<std::string>(missing.thumbnailURL(false, false)));
    EXPECT_EQ(second->animationView()->animationUrl(), std::nullopt);
    EXPECT_TRUE(second->animationView()->isHidden());
    // This item has no animation, yet its view still gets the list's reference time.
    EXPECT_EQ(third->animationView()->referenceTime(), std::optional(gallery->referenceTime()));
    // The "new" badge: after an update, before the first click.
    EXPECT_FALSE(third->tryIcon()->isHidden());
    EXPECT_EQ(third->tryIcon()->image(), ui::ImageAssets::named("cutout_new"));
    EXPECT_TRUE(third->typeIcon()->isHidden());
    standard().setInteger("fresh_clickCount", 1);
    gallery->collectionView->reloadData();
    settle();
    // The reload may have put another cell in this place, so the pointer from before is not used
    // again.
    third = cell<home::HomeTemplateCell>(*gallery, 1, 2);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->tryIcon()->isHidden());
    // Both keys lie in the standard defaults and not in the gallery, so they are taken out again
    // for the tests that follow.
    standard().removeObject("kIsUpdateFromOldVersion");
    standard().removeObject("fresh_clickCount");
}

TEST_F(TemplateGallery, AnAppearanceChangeReloadsTheOtherThumbnailsAndKeepsTheCategory) {
    auto categories = lists(3, 2);
    for (auto& list : categories) {
        for (auto& item : list.templates) {
            item.thumbnail.list.light = "t/" + item.id + ".png";
            item.thumbnail.list.dark = "t/" + item.id + "_dark.png";
        }
    }
    auto gallery = open(categories, "c2");
    const auto& item = gallery->dataArray()[2].templates[0];
    // A missing cell gives the text "no cell", so the comparison fails with a readable message and
    // no null pointer is followed.
    auto shown = [&] {
        auto* view = cell<home::HomeTemplateCell>(*gallery, 2, 0);
        return view ? view->imageView()->imageURL() : std::optional<std::string>("no cell");
    };
    struct Case {
        int appearance;
        gfx::UserInterfaceStyle style;
        bool dark;
    };
    // Setting 0 follows the window's style, 1 gives the light picture even in a dark window, and 2
    // the dark one even in a light window. From the second case on the expected picture differs
    // from the one before, so a URL left over from the previous case cannot pass.
    const Case cases[] = {
        {0, gfx::UserInterfaceStyle::Dark, true},  {0, gfx::UserInterfaceStyle::Light, false},
        {2, gfx::UserInterfaceStyle::Light, true}, {1, gfx::UserInterfaceStyle::Dark, false},
        {2, gfx::UserInterfaceStyle::Dark, true},
    };
    EXPECT_EQ(shown(), item.thumbnailURL(false, false));
    // A change of the appearance alone reloads.
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    settle();
    EXPECT_EQ(shown(), item.thumbnailURL(true, false));
    EXPECT_DOUBLE_EQ(pageOffset(*gallery), 2);
    // Which variant each setting and appearance asks for (the program applies the setting to the windows,
    // which reloads; here the reload is asked for).
    for (const auto& c : cases) {
        foundation::AppConfig::shared().setAppearance(c.appearance);
        window().setOverrideUserInterfaceStyle(c.style);
        gallery->collectionView->reloadData();
        settle();
        EXPECT_EQ(shown(), item.thumbnailURL(c.dark, false)) << c.appearance << " " << int(c.style);
        EXPECT_DOUBLE_EQ(pageOffset(*gallery), 2) << c.appearance;
        EXPECT_EQ(gallery->menuView->selectedIndex(), 2);
    }
}

TEST_F(TemplateGallery, ATapTakesTheHomeScreensRoadAndBackPopsOnce) {
    auto recorder = std::make_shared<foundation::RecordingHomeServices>();
    foundation::HomeServices::setShared(recorder);
    auto newer = entry("newer");
    newer.minVersion = "99.0";
    // A copy that differs in its id and notSupportAction alone, so the page shown in the second
    // case can only come from that value.
    auto newerPage = newer;
    newerPage.id = "newer-page";
    newerPage.notSupportAction = 1;
    auto feature = entry("background");
    feature.router = "AIBackground";
    auto plainTemplate = entry("beach");
    plainTemplate.name = "Beach";
    auto list = category("c", {newer, newerPage, feature, plainTemplate});
    auto gallery = open({list});
    struct Case {
        const char* what;
        int item;
        bool reachable;
        Names operations;
        std::string presented;
        bool offlineToast;
    };
    // Both templates asking for version 99.0 start no operation; the one with notSupportAction 1
    // presents the "new version" page. The last two cases tap the same template and differ in the
    // connection alone: offline, the toast takes the place of the editor.
    const Case cases[] = {
        {"too new", 0, true, {}, "", false},
        {"too new, with the page", 1, true, {}, "new version", false},
        {"a feature", 2, true, {"openAIBackground"}, "", false},
        {"a template", 3, true, {"openEditor"}, "", false},
        {"a template offline", 3, false, {}, "", true},
    };
    for (const auto& c : cases) {
        // Connection, toast and recorded calls are put back for every case, so what is checked
        // below comes from this tap.
        setReachable(c.reachable);
        ui::ProgressHUD::dismiss();
        settle();
        recorder->clear();
        // Called directly and not through a touch, so the item need not be on screen.
        gallery->didSelectItem(*gallery->collectionView, {0, c.item});
        // A single turn lets the tap take effect while a toast is still up to be read.
        runTurns(1);
        EXPECT_EQ(recorder->operations(), c.operations) << c.what;
        EXPECT_EQ(presentedName(), c.presented) << c.what;
        EXPECT_EQ(toast(), c.offlineToast ? offlineText() : "") << c.what;
        if (c.operations == Names{"openEditor"}) {
            // The editor opens over the gallery, with the template.
            EXPECT_EQ(recorder->calls()[0].presenter, gallery.get()) << c.what;
            EXPECT_EQ(recorder->calls()[0].from, foundation::OperationEntry::template_) << c.what;
            EXPECT_EQ(std::any_cast<TemplateListItemModel>(recorder->calls()[0].data).id, "beach") << c.what;
        }
        // A presented page would cover the gallery for the next case. The stack check after it
        // shows that no case pushed a screen onto the navigation stack.
        if (auto* page = root().presentedViewController()) {
            page->dismiss(false);
            settle();
        }
        EXPECT_EQ(stack(), (Names{"home", "TemplateListVC"})) << c.what;
    }
    setReachable(true);

    EXPECT_EQ(stack(), (Names{"home", "TemplateListVC"}));
    tap(*gallery->backButton);
    settle();
    EXPECT_EQ(stack(), (Names{"home"}));
}

TEST_F(TemplateGallery, FromTheHomesMoreButtonToATemplateOpenInTheEditor) {
    // The resource host serves one template package, held back until the test has seen the cover.
    testkit::LoopbackServer resources;
    testkit::Gate gate;
    testkit::TemporaryFolder work;
    auto png = gfx::ImageEncoder::png(*photo(20, 20));
    nlohmann::json layer{{"id", "deco"},       {"image", {{"path", "deco.png"}}},
                         {"translatedX", 300}, {"translatedY", 300},
                         {"width", 300},       {"height", 300},
                         {"rotation", 0}};
    // A 1080 × 1920 canvas, the same 9:16 as the template's ratio below, with one picture on it.
    nlohmann::json document{
        {"width", 1080}, {"height", 1920}, {"background", {{"colors", {"#FFFFFF"}}}}, {"items", {layer}}};
    // The names have to agree: the folder in the archive and the file name both carry the
    // template's id, and the server's path below matches the template's resourcePath.
    testkit::writeZip(work / "assets_sun.zip", {{"sun/", ""},
                                                {"sun/default.json", document.dump()},
                                                {"sun/deco.png", std::string(png->begin(), png->end())}});
    std::string package = *core::FileManager::readFile(work / "assets_sun.zip");
    std::atomic<int> packageRequests{0};
    resources.server().Get("/t/sun/assets_sun.zip",
                           [&](const httplib::Request&, httplib::Response& response) {
                               // Counted before the wait, so the test can see that the request has
                               // arrived while the answer is still held back. The handler runs on
                               // a server thread, hence the atomic counter.
                               ++packageRequests;
                               gate.wait();
                               response.set_content(package, "application/zip");
                           });
    resources.start();
    standard().setString("kResourceHost", resources.url("/"));

    // The gallery's own entry, as the program registers it.
    FeatureScreens::shared().templateList = [](std::optional<std::string> selectedID,
                                               const std::vector<TemplateListModel>& sections) {
        // The home screen reaches the gallery through this function, and the second one tells
        // whether a controller is the gallery, so both are set before "More" is tapped.
        auto gallery = ui::make<TemplateListVC>();
        gallery->selectedID = std::move(selectedID);
        gallery->setDataArray(sections);
        return gallery;
    };
    FeatureScreens::shared().isTemplateList = [](const ui::ViewController& controller) {
        return dynamic_cast<const TemplateListVC*>(&controller) != nullptr;
    };

    // Two categories on the home screen; the second holds the sun template at its end.
    auto categories = lists(2, 9);
    for (auto& list : categories)
        list.fixedSort = true;
    // The steps below count on c0 being page 0 and c1 page 1, so both get a fixed position.
    categories[0].fixedPosition = 0;
    categories[1].fixedPosition = 1;
    // A reference into categories: the changes reach the file because the list is encoded after
    // them. It is the ninth template, item 8 of page 1.
    auto& sun = categories[1].templates.back();
    sun.id = "sun";
    sun.name = "Sunny";
    sun.ratio = {9, 16, "9:16"};
    sun.resourcePath = "t/sun/assets_sun.zip";
    // loadLists has to find the categories on disk, so the folder and the file are written first.
    core::FileManager::createDirectory(programHome() / "configure");
    core::FileManager::writeAtomically(programHome() / "configure" / "template.json",
                                       TemplateListModel::encodeList(categories));
    home->loadLists();
    settle();

    // "More" on the first category's header.
    home->collectionView->layoutIfNeeded();
    auto* header = dynamic_cast<home::HomeTemplateSectionHeader*>(
        home->collectionView->supplementaryView(ui::CollectionView::elementKindSectionHeader, {1, 0}));
    ASSERT_NE(header, nullptr);
    auto more = header->button.lock();
    ASSERT_TRUE(more && !more->isHidden());
    tap(*more);
    settle();
    ASSERT_EQ(stack(), (Names{"home", "TemplateListVC"}));
    auto gallery = std::dynamic_pointer_cast<TemplateListVC>(root().viewControllers().back());
    ASSERT_TRUE(gallery);
    EXPECT_EQ(gallery->menuView->selectedIndex(), 0);

    // One page sideways, then down inside the page.
    gfx::Point middle = centerOf(*gallery->collectionView);
    // A drag of 300 points on a page 390 wide passes the middle, so the pages move on by exactly
    // one.
    drag({middle.x + 150, middle.y}, {middle.x - 150, middle.y}, 8, 0.15);
    settle();
    settle();
    ASSERT_DOUBLE_EQ(pageOffset(*gallery), 1);
    EXPECT_EQ(gallery->menuView->selectedIndex(), 1);
    auto* band = gallery->collectionView->scrollViewForSection(1);
    ASSERT_NE(band, nullptr);
    // The finger travels 500 points, but only more than 200 are asked for, because the pan takes a
    // few points to start and the page may reach its end.
    slowDrag({middle.x, middle.y + 250}, {middle.x, middle.y - 250});
    settle();
    EXPECT_GT(band->contentOffset().y, 200);
    EXPECT_DOUBLE_EQ(pageOffset(*gallery), 1) << "a drag down the page does not page";

    // The sun cover: brought fully on screen, then tapped.
    auto* cover = cell<home::HomeTemplateCell>(*gallery, 1, 8);
    // After eight squares both columns are level, so the sun cover goes left at 16 + 4 × 187 = 764
    // and is 304 high. Whether it has a cell now depends on how far the drag went, so a missing
    // one is scrolled into view.
    if (!cover) {
        gallery->collectionView->scrollToItem({1, 8}, ui::CollectionView::CenteredVertically, false);
        settle();
        cover = cell<home::HomeTemplateCell>(*gallery, 1, 8);
    }
    ASSERT_NE(cover, nullptr);
    tap(*cover);
    settle();
    auto* editor = dynamic_cast<editor::EditViewController*>(presented());
    ASSERT_NE(editor, nullptr) << presentedName();
    EXPECT_EQ(std::get<TemplateListItemModel>(editor->defaultData).id, "sun");
    // Waits until the host has the request. The gate is still shut, so the package cannot have
    // arrived and the editor has to show its progress and no template yet.
    ASSERT_TRUE(runUntil([&] { return packageRequests.load() == 1; }));
    EXPECT_FALSE(editor->downloadProgress->isHidden()) << "the progress cover shows while the package loads";
    EXPECT_TRUE(editor->renderViews().empty());

    gate.open();
    bool shown = runUntil([&] {
        // The progress bar runs out on the clock before the package is applied.
        advance(0.1);
        return !editor->renderViews().empty();
    });
    ASSERT_TRUE(shown) << toast();
    EXPECT_EQ(editor->renderViews().size(), 1u);
    EXPECT_TRUE(editor->downloadProgress->isHidden());
    presented()->dismiss(false);
    settle();
    // The server ends with this test but the setting stays, so it is turned back to a port where
    // nothing listens.
    standard().setString("kResourceHost", "http://127.0.0.1:9/");
}

TEST_F(TemplateGallery, CoversAndPackagesTheHostFailsKeepThePlaceholderAskAgainAndShowTheToast) {
    // The resource host answers 500 to everything while `failing`, and to the packages always; else it
    // serves the covers' pictures.
    testkit::LoopbackServer resources;
    std::atomic<bool> failing{true};
    std::mutex mutex;
    std::map<std::string, int> requests;
    const auto cover = gfx::ImageEncoder::png(*photo(20, 20));
    ASSERT_TRUE(cover);
    resources.server().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        {
            // The handler runs on server threads while the test reads the counts, so the map is
            // guarded. The inner block frees the lock before the answer is made.
            std::lock_guard lock(mutex);
            ++requests[request.path];
        }
        // The animations in this test are .zip files as well, so they fail throughout, even when
        // the pictures are served.
        if (failing || request.path.ends_with(".zip") || !request.path.ends_with(".png")) {
            response.status = 500;
            response.set_content("busy", "text/plain");
            return;
        }
        response.set_content(std::string(cover->begin(), cover->end()), "image/png");
    });
    resources.start();
    auto asked = [&](const std::string& path) {
        std::lock_guard lock(mutex);
        // The paths in the models have no leading slash but the request paths do. A path that was
        // never asked for gives 0.
        return requests["/" + path];
    };
    const std::string failed = foundation::LanguageUtil::stringWithKey("download_failed");

    struct Case {
        const char* name;
        // A closed port in place of the resource host refuses the connection itself.
        bool closedPort;
    };
    const Case cases[] = {{"the host answers 500", false}, {"the connection is refused", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own id and so its own paths, which keeps the counts, and a picture
        // loaded in the first case, out of the second.
        const std::string id = c.closedPort ? "refused" : "status";
        const std::string thumbnail = "t/" + id + ".png";
        const std::string animation = "a/" + id + ".zip";
        const std::string package = "t/" + id + "/assets_" + id + ".zip";
        auto categories = lists(1, 1);
        auto& item = categories[0].templates[0];
        item.id = id;
        item.thumbnail.list.light = thumbnail;
        item.animation = animation;
        item.resourcePath = package;
        // The previous case left the host serving pictures. Both this flag and the host setting
        // have to be in place before open, which starts the loading.
        failing = true;
        standard().setString("kResourceHost", c.closedPort ? "http://127.0.0.1:9/" : resources.url("/"));

        auto gallery = open(categories);
        auto* shown = cell<home::HomeTemplateCell>(*gallery, 0, 0);
        ASSERT_NE(shown, nullptr);
        // The cover's picture and animation both fail: the empty cover stands still, the animation stays
        // hidden.
        ASSERT_TRUE(runUntil([&] {
            // No active request could also mean that none has started yet, so the host's counts
            // are checked too. A refused connection never reaches the host, so there is nothing to
            // count in that case.
            return net::HttpClient::shared().activeRequestCount() == 0 &&
                   (c.closedPort || (asked(thumbnail) >= 1 && asked(animation) == 1));
        })) <<
            [&] {
                // Runs only when the wait has failed, and lists the requests the host has seen.
                std::string all;
                std::lock_guard lock(mutex);
                for (const auto& [path, count] : requests)
                    all += path + "=" + std::to_string(count) + " ";
                return all;
            }();
        runTurns(2);
        const auto& placeholder = *shown->imageView()->placeholderView();
        EXPECT_EQ(shown->imageView()->image(), nullptr);
        EXPECT_FALSE(placeholder.isHidden());
        EXPECT_FALSE(placeholder.animationView()->isAnimationPlaying());
        EXPECT_TRUE(shown->animationView()->isHidden());

        // The next reload of the pages asks again; the host serves the picture now.
        failing = false;
        standard().setString("kResourceHost", resources.url("/"));
        // Taken just before the reload: 0 in the refused case, at least 1 in the other. The reload
        // must add exactly one request in both.
        const int before = asked(thumbnail);
        gallery->collectionView->reloadData();
        settle();
        shown = cell<home::HomeTemplateCell>(*gallery, 0, 0);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(runUntil([&] { return shown->imageView()->image() != nullptr; }));
        EXPECT_EQ(asked(thumbnail), before + 1);
        EXPECT_TRUE(shown->imageView()->placeholderView()->isHidden());

        // A tap opens the template; its package fails while the editor slides in: the toast shows once
        // the editor is in place, and the cover waits for Cancel.
        if (c.closedPort)
            standard().setString("kResourceHost", "http://127.0.0.1:9/");
        tap(*shown);
        // One turn starts the presentation; settle() would run on past the toast that is checked
        // below.
        runTurns(1);
        auto* editor = dynamic_cast<editor::EditViewController*>(presented());
        ASSERT_NE(editor, nullptr) << presentedName();
        // A halted progress bar is the sign that the download has failed; the editor may still be
        // sliding in at that point.
        ASSERT_TRUE(runUntil([&] { return editor->downloadProgress->progress()->isHalted(); }));
        // The toast is up for half a second only: the clock moves in small steps.
        for (int step = 0;
             step < 40 && editor->appearanceState() != ui::ViewController::AppearanceState::Appeared; ++step)
            advance(0.02);
        EXPECT_EQ(toast(), failed);
        // In the refused case the request never gets to the host; in the other it is asked for
        // once and not tried again.
        EXPECT_EQ(asked(package), c.closedPort ? 0 : 1);
        settle();
        // The toast has had time to go, but the cover stays until Cancel, which closes the editor.
        EXPECT_FALSE(editor->downloadProgress->isHidden());
        editor->downloadCancelButton->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        EXPECT_EQ(root().presentedViewController(), nullptr);
        // Requests still under way would disturb the next case, which waits for the active count
        // to fall to 0.
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
        ui::ProgressHUD::dismiss();
        root().popViewController(false);
        settle();
    }
    standard().setString("kResourceHost", "http://127.0.0.1:9/");
}

} // namespace
