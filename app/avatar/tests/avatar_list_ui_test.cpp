/*
 * Drives the avatar sheet on a host screen with synthetic touches and stepped time, and checks its
 * data, cells, drag, scrolling, paging and collapse. The fixture lays the sheet over two host
 * buttons, feeds it through a recording delegate and serves the covers itself. A test changes the
 * delegate's categories and reloads, or moves the sheet with placeAt or with dragTo followed by
 * release. It then lets time or run loop turns pass before reading views that update later, while
 * values that must change at once are read straight away.
 */
#include <avatar/AvatarListCell.h>
#include <avatar/AvatarListDelegate.h>
#include <avatar/AvatarListViewController.h>
#include <avatar/Interfaces.h>

#include <panels/Interfaces.h>
#include <panels/TemplateMenuView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/Interfaces.h>
#include <foundation/NetworkImageView.h>

#include <net/HttpClient.h>
#include <net/ImageLoader.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/GestureRecognizer.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/ScrollView.h>
#include <ui/Touch.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/RunLoop.h>

#include <testkit/LoopbackServer.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace avatar {
namespace {

// The shared image loader keeps its disk cache in the home folder of its first use: one for the program.
class HomeFolder : public ::testing::Environment {
    testkit::TemporaryFolder m_home = testkit::TemporaryFolder::asHome();
};
// Initialising this constant registers the environment before any test runs, and the temporary
// home is created with it, so it is in place before the loader is first used. The test framework
// owns the object and deletes it.
const auto* const kHome = ::testing::AddGlobalTestEnvironment(new HomeFolder);

// Every byte starts at 255 and only green and blue are lowered, so the cover is a uniform, opaque
// orange. Eight pixels a side are enough, because cell sizes come from the model's aspect and not
// from the picture.
std::string coverPng() {
    std::vector<std::uint8_t> pixels(8 * 8 * 4, 255);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i + 1] = 120, pixels[i + 2] = 40;
    auto bytes = gfx::ImageEncoder::png(*gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 8, 8, pixels));
    return std::string(bytes->begin(), bytes->end());
}

class RecordingDelegate : public AvatarListDelegate {
public:
    void didSelectAvatar(AvatarListViewController&, const AvatarListModel& model,
                         const ui::IndexPath& indexPath) override {
        selected.emplace_back(model.styleID, indexPath);
    }
    // Returns a copy of the list as it is now. A test can therefore edit categories freely, and
    // the sheet sees the edit only when it asks again during a reload.
    std::vector<AvatarListCategory> avatarDataArray() const override { return categories; }

    std::vector<AvatarListCategory> categories;
    std::vector<std::pair<std::string, ui::IndexPath>> selected;
};

// Counts the cells the sheet configures, per item.
class CountingSheet : public AvatarListViewController {
public:
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list,
                                                        const ui::IndexPath& indexPath) override {
        // A missing key starts at zero, so the first configuration of an item counts as 1. The
        // count is taken before the base class does the real work, which stays unchanged.
        ++configured[indexPath];
        return AvatarListViewController::cellForItem(list, indexPath);
    }
    std::map<ui::IndexPath, int> configured;
};

constexpr double kScreenHeight = 844;
// The sheet's view starts 100 points down and its top bar is 44 high: the top rest height is 700.
constexpr double kSheetTop = 100;
// These three are the only heights at which a released drag may end. The top one is what remains
// of the screen: 844 - 100 - 44 = 700.
constexpr double kMin = 203;
constexpr double kMid = 365;
constexpr double kMax = 700;

// The sheet on a host screen of 390 × 844 at scale 1, covers served from a loopback server. Beneath the
// sheet's view the host has one button above the sheet body and one under it.
class AvatarListSheet : public testkit::ScreenTest {
protected:
    AvatarListSheet() : ScreenTest({390, kScreenHeight}, 1.0) {
        foundation::registerInterfaces();
        panels::registerInterfaces();
        registerInterfaces();
        server.server().Get(R"(/cover/(\d+)\.png)",
                            [this](const httplib::Request&, httplib::Response& response) {
                                // Every number in the path gets the same picture. The handler
                                // reads png through the fixture, so the fixture has to outlive the
                                // requests it serves.
                                response.set_content(png, "image/png");
                            });
        server.start();
    }
    // The body of a destructor runs before the members are destroyed, so the server is still there
    // to answer while the requests run out. Work queued on the main loop is drained before the
    // wait for disk writes, so that writes started by it are waited for too.
    ~AvatarListSheet() override {
        // The shared loader outlives the test: let its requests and disk writes end here.
        runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; });
        core::RunLoop::main().drainMain();
        net::ImageLoader::shared().diskCache().waitForPendingWrites();
    }

    // Items get the ids "a-0", "a-1" and so on, which lets a test tell from a reported id which
    // category and place it came from.
    AvatarListCategory category(const std::string& id, int count, double aspect = 0.75) {
        AvatarListCategory made;
        made.id = id;
        made.title = "Title " + id;
        for (int i = 0; i < count; ++i) {
            AvatarListModel model;
            model.styleID = id + "-" + std::to_string(i);
            model.styleName = "Style " + std::to_string(i);
            // The counter runs on across categories, so no two items of a test share a cover
            // address and none can show its picture merely because another item loaded it.
            model.cover = server.url("/cover/" + std::to_string(coverCount++) + ".png");
            model.aspect = aspect;
            made.items.push_back(std::move(model));
        }
        return made;
    }

    void open(std::vector<AvatarListCategory> categories, bool withDelegate = true) {
        hostScreen = ui::make<ui::ViewController>();
        present(hostScreen);
        // The button spans y 300 to 340. The sheet's view covers that area from y 100 down, but at
        // the lowest rest height its body starts only at 844 - 203 = 641. The other button, at 760
        // to 800, lies behind the body.
        above = ui::make<ui::Button>(gfx::Rect{20, 300, 100, 40});
        above->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++aboveTaps; });
        under = ui::make<ui::Button>(gfx::Rect{20, 760, 100, 40});
        under->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++underTaps; });
        hostScreen->view()->addSubview(above);
        hostScreen->view()->addSubview(under);

        sheet = ui::make<CountingSheet>();
        hostScreen->addChild(sheet);
        // The sheet is added after the buttons and so lies in front of both; a tap reaches a
        // button only if the sheet lets it through.
        hostScreen->view()->addSubview(sheet->view());
        sheet->didMove(hostScreen.get());
        sheet->view()->setFrame({0, kSheetTop, 390, kScreenHeight - kSheetTop});
        // The categories are stored even when no delegate is set, so a test without one shows that
        // the sheet takes nothing from elsewhere. The delegate has to be set before reloadData,
        // which asks it for the list.
        delegate->categories = std::move(categories);
        if (withDelegate)
            sheet->setDelegate(delegate);
        sheet->reloadData();
        settle();
    }

    // Puts the sheet at `height` as a finished drag would.
    void placeAt(double height) {
        // No gesture runs here, so the layout and the scroll state that a drag would keep up to
        // date are refreshed by hand. Nothing snaps either: heights between the rest heights, such
        // as kMax - 22, stay where they are put.
        sheet->heightConstraint->setConstant(height);
        sheet->view()->layoutIfNeeded();
        sheet->updateScrollState();
        settle();
    }

    // Sends one finger under the current touchId. Whoever sends Began must raise the id first, so
    // that a new drag is not taken for the continuation of the last one.
    void touch(ui::Touch::Phase phase, gfx::Point at) { host().sendTouches({{touchId, phase, at}}); }

    // Drags the handle until the sheet is `target` high, without letting go.
    void dragTo(double target) {
        ++touchId;
        // The finger lands 10 points below the top edge of the body, on the handle: y is 651 when
        // the sheet is 203 high.
        gfx::Point finger{20, kScreenHeight - sheet->height() + 10};
        touch(ui::Touch::Phase::Began, finger);
        // Past the distance a drag needs to begin.
        finger.y += target < sheet->height() ? 15 : -15;
        advance(0.016);
        touch(ui::Touch::Phase::Moved, finger);
        for (int i = 0; i < 20 && sheet->height() != target; ++i) {
            // Each step moves the finger by the height still missing, so the helper need not know
            // how much travel the recogniser swallows before the drag begins. At 203 with a target
            // of 365 the finger goes up by 162, and the next step corrects what is left.
            finger.y += sheet->height() - target;
            advance(0.016);
            touch(ui::Touch::Phase::Moved, finger);
        }
        lastFinger = finger;
        // A fatal assertion leaves only this helper and not the calling test, so lastFinger is
        // stored before it and a following release still lifts the finger where it was.
        ASSERT_DOUBLE_EQ(sheet->height(), target);
    }
    // Lifts the finger exactly where dragTo left it, so the height does not change between the
    // last move and the release. It needs a dragTo before it in the same test.
    void release() { touch(ui::Touch::Phase::Ended, lastFinger); }

    // Lets a page's deceleration run out.
    void settlePage(int section) {
        // Waits at most 40 steps of a quarter second, ten seconds in all. A page still coasting
        // would go on changing its offset after the test has read or set it.
        for (int i = 0; i < 40 && page(section)->isDecelerating(); ++i)
            advance(0.25);
        ASSERT_FALSE(page(section)->isDecelerating());
    }

    ui::ScrollView* page(int section) const { return sheet->collectionView->scrollViewForSection(section); }
    AvatarListCell* cell(int section, int item) const {
        // Gives null when the list has no cell for the item or the cell is of another type, so
        // callers assert on the result before using it.
        return dynamic_cast<AvatarListCell*>(sheet->collectionView->cellForItem({section, item}));
    }
    gfx::Point centerOf(const ui::View& view) const {
        // The centre is taken from the bounds and converted out of the view's own coordinates, so
        // it can go straight to tap however deeply the view is nested.
        return view.convert(gfx::Point{view.bounds().midX(), view.bounds().midY()}, nullptr);
    }
    // The pan recognisers of the page scrollers: (enabled, all).
    std::pair<int, int> innerPans() const {
        int enabled = 0, all = 0;
        // Only the direct subviews are searched. The collection view's own recognisers, which
        // belong to paging sideways, are left out of both counts.
        for (const auto& subview : sheet->collectionView->subviews()) {
            for (const auto& recognizer : subview->gestureRecognizers()) {
                if (!dynamic_cast<ui::PanGestureRecognizer*>(recognizer.get()))
                    continue;
                ++all;
                enabled += recognizer->isEnabled() ? 1 : 0;
            }
        }
        return {enabled, all};
    }
    // A section fills one page, so section n is in view at a horizontal offset of n times this
    // width.
    double pageWidth() const { return sheet->collectionView->bounds().width(); }

    // Declared before the server, so it is built earlier and destroyed later: the cover handler
    // never reads a string that is already gone.
    const std::string png = coverPng();
    int coverCount{0};
    testkit::LoopbackServer server;
    std::shared_ptr<RecordingDelegate> delegate{std::make_shared<RecordingDelegate>()};
    std::shared_ptr<ui::ViewController> hostScreen;
    std::shared_ptr<CountingSheet> sheet;
    std::shared_ptr<ui::Button> above;
    std::shared_ptr<ui::Button> under;
    int aboveTaps{0};
    int underTaps{0};
    std::int64_t touchId{0};
    gfx::Point lastFinger;
};

// ---- Data --------------------------------------------------------------------------------------------

TEST_F(AvatarListSheet, ReloadTakesTheDelegatesCategoriesAndSelectsTheFirstMarkedOne) {
    auto a = category("a", 6), b = category("b", 6), c = category("c", 6);
    // Two categories are marked on purpose. The first of them, at index 1, must win, and the pages
    // must move there as well as the strip.
    b.isSelected = true;
    c.isSelected = true;
    open({a, b, c});
    EXPECT_EQ(sheet->menuView->dataArray(), (std::vector<std::string>{"Title a", "Title b", "Title c"}));
    EXPECT_EQ(sheet->menuView->selectedIndex(), 1);
    EXPECT_EQ(sheet->collectionView->numberOfSections(), 3);
    EXPECT_EQ(sheet->collectionView->numberOfItems(1), 6);
    EXPECT_DOUBLE_EQ(sheet->collectionView->contentOffset().x, pageWidth());
    EXPECT_EQ(sheet->dataArray().size(), 3u);

    // None marked: the strip keeps its index, and the pages follow it.
    sheet->menuView->selectIndex(2, false);
    for (auto& category : delegate->categories)
        category.isSelected = false;
    delegate->categories[2].title = "Renamed";
    sheet->reloadData();
    settle();
    EXPECT_EQ(sheet->menuView->selectedIndex(), 2);
    EXPECT_EQ(sheet->menuView->dataArray().back(), "Renamed");
    EXPECT_DOUBLE_EQ(sheet->collectionView->contentOffset().x, 2 * pageWidth());

    // An empty list empties strip and pages.
    delegate->categories.clear();
    sheet->reloadData();
    settle();
    EXPECT_TRUE(sheet->menuView->dataArray().empty());
    EXPECT_EQ(sheet->collectionView->numberOfSections(), 0);
}

TEST_F(AvatarListSheet, WithoutADelegateStripAndPagesAreEmpty) {
    open({category("a", 6)}, false);
    EXPECT_TRUE(sheet->dataArray().empty());
    EXPECT_TRUE(sheet->menuView->dataArray().empty());
    EXPECT_EQ(sheet->collectionView->numberOfSections(), 0);
    EXPECT_TRUE(sheet->collectionView->visibleCells().empty());
    // Nothing to scroll or collapse to.
    placeAt(kMax);
    sheet->scrollToTop();
    sheet->collapse(false);
    EXPECT_DOUBLE_EQ(sheet->height(), kMin);
    // The value is the page's vertical offset less the 8 points above the first row, so a page at
    // offset 0 gives -8. With no page at all the same number comes out, which counts as not
    // scrolled.
    EXPECT_DOUBLE_EQ(sheet->listScrollOffset(), -8);
}

TEST_F(AvatarListSheet, ReloadingAnItemTwiceConfiguresItOnceWithTheNewState) {
    open({category("a", 6)});
    const ui::IndexPath second{0, 1};
    ASSERT_TRUE(cell(0, 1));
    EXPECT_TRUE(cell(0, 1)->loadingView->isHidden());
    auto before = sheet->configured;

    delegate->categories[0].items[1].isLoading = true;
    // The same index path is passed twice, as two callers reloading one item in the same turn
    // might do. The sheet must merge them, read the delegate's data again and leave the
    // neighbouring cells alone.
    sheet->reloadItems({second, second});
    runTurns(2);
    // The counts are compared with a copy taken before the reload, because opening the sheet may
    // already have configured an item more than once.
    EXPECT_EQ(sheet->configured[second], before[second] + 1);
    for (int item : {0, 2, 3, 4, 5}) {
        const ui::IndexPath other{0, item};
        EXPECT_EQ(sheet->configured[other], before[other]) << item;
    }
    ASSERT_TRUE(cell(0, 1));
    EXPECT_FALSE(cell(0, 1)->loadingView->isHidden());
    EXPECT_TRUE(sheet->dataArray()[0].items[1].isLoading);
}

// ---- Cells -------------------------------------------------------------------------------------------

TEST_F(AvatarListSheet, CellsShowCoverNameSelectionAndLoading) {
    auto styles = category("a", 6);
    styles.items[0].isSelected = true;
    styles.items[2].isLoading = true;
    open({styles});
    // Covers arrive over the network, so the test waits until the first three cells exist and show
    // an image before it looks at anything else.
    ASSERT_TRUE(runUntil([this] {
        for (int item = 0; item < 3; ++item) {
            if (!cell(0, item) || !cell(0, item)->imageView->image())
                return false;
        }
        return true;
    }));
    const auto light = gfx::UserInterfaceStyle::Light;
    AvatarListCell& selected = *cell(0, 0);
    EXPECT_EQ(selected.styleNameLabel->text(), "Style 0");
    EXPECT_EQ(selected.imageView->imageURL(), styles.items[0].cover);
    EXPECT_TRUE(selected.hasSelected());
    // A layer holds a plain colour and not one that adapts, so the expected value is resolved for
    // one appearance. That is also why the cells have to set their borders again when the
    // appearance changes, as checked further down.
    EXPECT_EQ(selected.containerView->layer()->borderColor(),
              foundation::ColorUtilities::mainColor().resolved(light));
    EXPECT_FALSE(selected.recreateView->isHidden());
    EXPECT_FALSE(selected.selectedMaskView->isHidden());
    EXPECT_TRUE(selected.loadingView->isHidden());
    EXPECT_DOUBLE_EQ(selected.containerView->layer()->borderWidth(), 2);
    EXPECT_DOUBLE_EQ(selected.containerView->layer()->cornerRadius(), 8);

    AvatarListCell& plain = *cell(0, 1);
    EXPECT_FALSE(plain.hasSelected());
    EXPECT_EQ(plain.containerView->layer()->borderColor(),
              foundation::ColorUtilities::background5().resolved(light));
    EXPECT_TRUE(plain.recreateView->isHidden());
    EXPECT_TRUE(plain.selectedMaskView->isHidden());
    EXPECT_TRUE(plain.loadingView->isHidden());
    EXPECT_FALSE(cell(0, 2)->loadingView->isHidden());

    // Cell frames come from the grid: 114 wide, cover 152 high plus the name.
    EXPECT_EQ(plain.frame().size, (gfx::Size{114, 176}));
    EXPECT_EQ(plain.containerView->frame(), (gfx::Rect{0, 0, 114, 152}));

    // The frames follow the appearance.
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns(2);
    const auto dark = gfx::UserInterfaceStyle::Dark;
    EXPECT_EQ(cell(0, 1)->containerView->layer()->borderColor(),
              foundation::ColorUtilities::background5().resolved(dark));
    EXPECT_EQ(cell(0, 0)->containerView->layer()->borderColor(),
              foundation::ColorUtilities::mainColor().resolved(dark));
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Unspecified);
}

TEST_F(AvatarListSheet, ATapReportsTheStyleAndItsPlaceOnce) {
    open({category("a", 3), category("b", 6)});
    sheet->menuView->selectIndex(1, false);
    sheet->collectionView->setContentOffset({pageWidth(), 0});
    // The tapped item is in the second row, whose centre is 192 + 88 = 280 points down its page.
    // That is out of reach in a body 203 high, so the sheet goes to the top first.
    placeAt(kMax);
    ASSERT_TRUE(cell(1, 4));
    tap(centerOf(*cell(1, 4)));
    settle();
    ASSERT_EQ(delegate->selected.size(), 1u);
    EXPECT_EQ(delegate->selected[0].first, "b-4");
    EXPECT_EQ(delegate->selected[0].second, (ui::IndexPath{1, 4}));
    EXPECT_EQ(underTaps, 0);
}

// ---- The drag ----------------------------------------------------------------------------------------

TEST_F(AvatarListSheet, AReleasedDragSettlesOnARestHeight) {
    // Sixty items make 20 rows, far more than a page shows, so the drag is tested on pages that
    // could scroll.
    open({category("a", 60)});
    ASSERT_DOUBLE_EQ(sheet->maxHeight(), kMax);
    ASSERT_DOUBLE_EQ(sheet->height(), kMin);
    struct Row {
        double start, releasedAt, goesTo;
    };
    const std::vector<Row> rows{
        {kMin, 230, kMin},   // less than 30 points: back
        {kMin, 532.5, kMid}, // a tie between the middle and the top goes to the middle
        {kMax, 284, kMid},   // from the top, a tie between the bottom and the middle: the middle
        {kMid, 335, kMin},   // 30 points down from the middle: the bottom
        {kMid, 395, kMax},   // 30 points up from the middle: the top
        {kMin, 600, kMax},   // nearer the top
        {kMax, 240, kMin},   // nearer the bottom
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << " → " << row.releasedAt);
        placeAt(row.start);
        dragTo(row.releasedAt);
        // The sheet must remember the height at which the drag began, because the snap depends on
        // it: 335 goes to the bottom from the middle only because the drag covered 30 points.
        EXPECT_DOUBLE_EQ(sheet->startHeightConstraint(), row.start);
        release();
        // The height takes its final value at once and only the body is animated, so this holds
        // before any time has passed.
        EXPECT_DOUBLE_EQ(sheet->height(), row.goesTo);
        // The pages keep their size while the snap runs, a tenth of a second.
        EXPECT_TRUE(sheet->keepContentSize());
        advance(0.05);
        EXPECT_TRUE(sheet->keepContentSize());
        // 0.05 + 0.06 takes the clock just past the tenth of a second, and one more turn lets the
        // end of the animation be handled.
        advance(0.06);
        runTurns(1);
        EXPECT_FALSE(sheet->keepContentSize());
        EXPECT_DOUBLE_EQ(sheet->containerView->frame().height(), row.goesTo);
        // The body's lower edge stays at 744, the bottom of the sheet's view, at each rest height;
        // only its upper edge moves.
        EXPECT_DOUBLE_EQ(sheet->containerView->frame().maxY(), kScreenHeight - kSheetTop);
    }
}

TEST_F(AvatarListSheet, ADragNeverTakesTheSheetBeyondItsRestHeights) {
    open({category("a", 60)});
    ++touchId;
    // The touches are sent by hand because dragTo aims at heights the sheet can reach, while here
    // the finger has to overshoot. It starts at y 651, passes the top of the screen at -300 and
    // ends below the bottom at 1200.
    gfx::Point finger{20, kScreenHeight - kMin + 10};
    touch(ui::Touch::Phase::Began, finger);
    std::vector<double> seen;
    // Far up, then far down.
    for (double y : {finger.y - 20, finger.y - 400, 0.0, -300.0, 200.0, 900.0, 1200.0}) {
        advance(0.016);
        touch(ui::Touch::Phase::Moved, {20, y});
        seen.push_back(sheet->height());
    }
    for (double height : seen) {
        EXPECT_GE(height, kMin);
        EXPECT_LE(height, kMax);
    }
    EXPECT_DOUBLE_EQ(seen[3], kMax);
    EXPECT_DOUBLE_EQ(seen.back(), kMin);
    touch(ui::Touch::Phase::Ended, {20, 1200});
    settle();
    EXPECT_DOUBLE_EQ(sheet->height(), kMin);
}

TEST_F(AvatarListSheet, PagesScrollOnTheirOwnOnlyAtTheTop) {
    open({category("a", 60)});
    // At the lowest rest height there must be page scrollers with pans and all of them switched
    // off, so a vertical drag moves the sheet. The count of all pans guards against passing with
    // none found.
    auto [enabled, all] = innerPans();
    ASSERT_GT(all, 0);
    EXPECT_EQ(enabled, 0);

    // Released at 690, the sheet has only 10 points left to the top, its nearest rest height.
    dragTo(kMax - 10);
    release();
    settle();
    ASSERT_DOUBLE_EQ(sheet->height(), kMax);
    EXPECT_EQ(innerPans(), std::make_pair(all, all));
    // At the top the page is as long as its grid: 20 rows of 176 + 8.
    EXPECT_DOUBLE_EQ(page(0)->contentSize().height, 20 * 184);

    // Released 35 points above the middle: the sheet snaps down to it.
    dragTo(kMid + 35);
    // The pans go off as soon as the sheet leaves the top, during the drag and not only after it.
    // Otherwise the page and the sheet would both follow the finger.
    EXPECT_EQ(innerPans().first, 0);
    release();
    runTurns(1);
    EXPECT_EQ(innerPans().first, 0);
    // While the snap runs the page keeps its length; then the grid fits the page.
    EXPECT_DOUBLE_EQ(page(0)->contentSize().height, 20 * 184);
    settle();
    EXPECT_DOUBLE_EQ(sheet->height(), kMid);
    // Once the snap is over the section is as tall as the page, so no vertical scrolling is left.
    // Shrinking it earlier would cut the rows off while the body is still moving.
    EXPECT_DOUBLE_EQ(page(0)->contentSize().height, page(0)->bounds().height());
    EXPECT_LT(page(0)->contentSize().height, 20 * 184);
}

TEST_F(AvatarListSheet, AScrolledPageAtTheTopTakesTheDragInsteadOfTheSheet) {
    open({category("a", 60)});
    placeAt(kMax);
    page(0)->setContentOffset({0, 300});
    runTurns(1);
    EXPECT_DOUBLE_EQ(sheet->listScrollOffset(), 292);

    // A drag down on the page scrolls the page back; the sheet stays.
    gfx::Point from{200, kScreenHeight - kMax + 300};
    host().drag(from, {from.x, from.y + 100}, 10, 0.25);
    settlePage(0);
    EXPECT_DOUBLE_EQ(sheet->height(), kMax);
    // A drag of 100 from offset 300 ends near 200, less what the recogniser swallows and what the
    // page coasts on. The limits are wide for that reason, but still show that the page moved and
    // did not reach its first row.
    EXPECT_LT(page(0)->contentOffset().y, 250);
    EXPECT_GT(page(0)->contentOffset().y, 8);

    // Even on the handle.
    host().drag({20, kScreenHeight - kMax + 10}, {20, kScreenHeight - kMax + 200}, 10, 0.25);
    settlePage(0);
    EXPECT_DOUBLE_EQ(sheet->height(), kMax);

    // Back at the page's top, the drag moves the sheet again.
    page(0)->setContentOffset({0, 8});
    runTurns(1);
    dragTo(500);
    release();
    settle();
    EXPECT_DOUBLE_EQ(sheet->height(), kMid);
}

TEST_F(AvatarListSheet, TheToTopButtonShowsOnlyAtTheTopOnceThePageHasScrolled108Points) {
    open({category("a", 60)});
    placeAt(kMax);
    const ui::Button& toTop = *sheet->toTopButton;
    EXPECT_TRUE(toTop.isHidden());
    // One point either side of the limit: 107 must keep the button hidden and 108 must show it,
    // with the sheet at the top in both cases.
    page(0)->setContentOffset({0, 107});
    runTurns(1);
    EXPECT_TRUE(toTop.isHidden());
    page(0)->setContentOffset({0, 108});
    runTurns(1);
    EXPECT_FALSE(toTop.isHidden());

    // The button scrolls the page back to its first item.
    tap(centerOf(toTop));
    settle();
    // The page returns to 8 and not 0, since the first row lies 8 points down.
    EXPECT_DOUBLE_EQ(page(0)->contentOffset().y, 8);
    EXPECT_TRUE(toTop.isHidden());

    placeAt(kMid);
    // 400 is far past the limit, so only the height of the sheet can keep the button hidden here.
    page(0)->setContentOffset({0, 400});
    runTurns(1);
    EXPECT_TRUE(toTop.isHidden());
}

TEST_F(AvatarListSheet, TheTopBarFadesInOverTheLast44Points) {
    open({category("a", 6)});
    EXPECT_DOUBLE_EQ(sheet->topBar->alpha(), 0);
    EXPECT_DOUBLE_EQ(sheet->lineView->alpha(), 1);

    // The fade runs from 656 to 700. At 678 it is (678 - 656) / 44 = 0.5, and the line fades out
    // by the same share as the bar fades in.
    placeAt(kMax - 22);
    EXPECT_DOUBLE_EQ(sheet->topBar->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(sheet->lineView->alpha(), 0.5);
    // A view may have no background colour at all; that is counted as clear, with alpha 0.
    EXPECT_DOUBLE_EQ(sheet->view()->backgroundColor().value_or(gfx::Color::clear()).alpha(), 0.5);

    placeAt(kMax);
    EXPECT_DOUBLE_EQ(sheet->topBar->alpha(), 1);
    EXPECT_DOUBLE_EQ(sheet->lineView->alpha(), 0);

    placeAt(kMax - 44);
    EXPECT_DOUBLE_EQ(sheet->topBar->alpha(), 0);
    EXPECT_DOUBLE_EQ(sheet->lineView->alpha(), 1);
    EXPECT_DOUBLE_EQ(sheet->view()->backgroundColor().value_or(gfx::Color::clear()).alpha(), 0);
}

// ---- Paging and strip --------------------------------------------------------------------------------

TEST_F(AvatarListSheet, TheStripFollowsThePagesAndSettlesOnThePage) {
    open({category("a", 6), category("b", 6), category("c", 6), category("d", 6)});
    const double w = pageWidth();
    // The strip takes the nearest page, with halves going up: 1.4 gives 1 and 1.5 gives 2. Both
    // are read without letting time pass, so the strip must follow the offset at once.
    sheet->collectionView->setContentOffset({1.4 * w, 0});
    EXPECT_EQ(sheet->menuView->selectedIndex(), 1);
    sheet->collectionView->setContentOffset({1.5 * w, 0});
    EXPECT_EQ(sheet->menuView->selectedIndex(), 2);
    sheet->collectionView->setContentOffset({0, 0});
    settle();

    // A sideways swipe on the pages pages once; the strip selects that page when the pages stop.
    const double y = kScreenHeight - kMin + 60 + 60;
    // The swipe covers 240 of the 390 points in a fifth of a second. However fast it is, paging
    // must stop after one page.
    host().drag({300, y}, {60, y}, 10, 0.2);
    settle();
    EXPECT_DOUBLE_EQ(sheet->collectionView->contentOffset().x, w);
    EXPECT_EQ(sheet->menuView->selectedIndex(), 1);
    // The strip holds its titles in a single section, one per category, so item 1 is the title of
    // the second page.
    auto* title = sheet->menuView->collectionView()->cellForItem({0, 1});
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->isSelected());
}

TEST_F(AvatarListSheet, AStripTapJumpsToItsPageAtOnce) {
    open({category("a", 6), category("b", 6), category("c", 6)});
    auto* title = sheet->menuView->collectionView()->cellForItem({0, 2});
    ASSERT_TRUE(title);
    // The touch goes in through the host, with no settling between it and the check, so an
    // animated jump would be caught before it arrives.
    host().tap(centerOf(*title));
    // No animation: there already, before any time passes.
    EXPECT_DOUBLE_EQ(sheet->collectionView->contentOffset().x, 2 * pageWidth());
    EXPECT_EQ(sheet->menuView->selectedIndex(), 2);
    settle();
    EXPECT_DOUBLE_EQ(sheet->collectionView->contentOffset().x, 2 * pageWidth());
    EXPECT_TRUE(cell(2, 0));
}

// ---- Collapse and small categories -------------------------------------------------------------------

TEST_F(AvatarListSheet, CollapseBringsTheSheetDownWithThePageAtItsFirstRow) {
    open({category("a", 60)});
    placeAt(kMax);
    page(0)->setContentOffset({0, 900});
    runTurns(1);
    sheet->collapse(true);
    // The height is set at once; the body follows in a fifth of a second.
    EXPECT_DOUBLE_EQ(sheet->height(), kMin);
    settle();
    EXPECT_DOUBLE_EQ(sheet->containerView->frame().height(), kMin);
    // The page may rest at any offset up to 8, where the first row is at its upper edge; a larger
    // one would hold the sheet at the next drag.
    EXPECT_LE(sheet->listScrollOffset(), 0);
    EXPECT_TRUE(sheet->toTopButton->isHidden());
    EXPECT_EQ(innerPans().first, 0);

    // Already down: nothing moves.
    const gfx::Point pages = sheet->collectionView->contentOffset();
    const gfx::Point inner = page(0)->contentOffset();
    const gfx::Rect body = sheet->containerView->frame();
    sheet->collapse(false);
    runTurns(1);
    EXPECT_EQ(sheet->collectionView->contentOffset(), pages);
    EXPECT_EQ(page(0)->contentOffset(), inner);
    EXPECT_EQ(sheet->containerView->frame(), body);

    // The top bar's button collapses too.
    placeAt(kMax);
    // In a bar as wide as the screen, 170 points left of the centre is 25 points from its left
    // edge, where the button is hit.
    tap(centerOf(*sheet->topBar) + gfx::Point{-170, 0});
    settle();
    EXPECT_DOUBLE_EQ(sheet->height(), kMin);
}

TEST_F(AvatarListSheet, OneItemAndEmptyCategoriesNeitherCrashNorHoldTheSheet) {
    // One item takes 8 + 176 = 184 points and no items take 0, so both pages are shorter than the
    // sheet at the top and have nothing to scroll.
    open({category("solo", 1), category("none", 0)});
    for (int section : {0, 1}) {
        SCOPED_TRACE(section);
        sheet->menuView->selectIndex(section, false);
        sheet->collectionView->setContentOffset({section * pageWidth(), 0});
        placeAt(kMax);
        EXPECT_DOUBLE_EQ(sheet->listScrollOffset(), -8);
        // Scrolling to the top must not push such a short page to a positive offset, since the
        // drag below would then be kept by the page and never reach the sheet.
        sheet->scrollToTop();
        settle();
        EXPECT_TRUE(sheet->toTopButton->isHidden());
        dragTo(400);
        release();
        settle();
        EXPECT_DOUBLE_EQ(sheet->height(), kMid);
        placeAt(kMax);
        sheet->collapse(false);
        EXPECT_DOUBLE_EQ(sheet->height(), kMin);
    }
}

// ---- Touches through the sheet -----------------------------------------------------------------------

TEST_F(AvatarListSheet, TouchesOnTheSheetsEmptyAreaReachTheHostScreen) {
    open({category("a", 6)});
    // The centre, at y 320, lies inside the sheet's view but above its body, which starts at 641.
    // The sheet has to give up the touch there for the host's button to get it.
    tap(centerOf(*above));
    EXPECT_EQ(aboveTaps, 1);
    // The body is the sheet's own.
    tap(centerOf(*under));
    settle();
    EXPECT_EQ(underTaps, 0);
}

// ---- Pictures for review -----------------------------------------------------------------------------

TEST_F(AvatarListSheet, SnapshotsAtEachRestHeightInBothAppearances) {
    auto first = category("a", 12);
    first.items[0].isSelected = true;
    first.items[1].isLoading = true;
    open({first, category("b", 6), category("c", 6)});
    std::filesystem::create_directories("snapshots");
    for (auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
        window().setOverrideUserInterfaceStyle(style);
        for (double height : {kMin, kMid, kMax}) {
            placeAt(height);
            // A picture taken too early would show cells without covers, so this waits for an
            // image in each visible cell. The cells are listed anew on every pass, because the set
            // changes with the height.
            ASSERT_TRUE(runUntil([this] {
                for (auto* shown : sheet->collectionView->visibleCells()) {
                    auto* styleCell = dynamic_cast<AvatarListCell*>(shown);
                    if (!styleCell || !styleCell->imageView->image())
                        return false;
                }
                return true;
            }));
            runTurns(1);
            auto image = snapshot();
            ASSERT_TRUE(image);
            // The header's rounded background is the sheet colour of the appearance.
            gfx::Color sheetColor = foundation::ColorUtilities::background5().resolved(style);
            auto rgba = sheetColor.components(style);
            testkit::Pixel want{int(std::lround(rgba.red * 255)), int(std::lround(rgba.green * 255)),
                                int(std::lround(rgba.blue * 255)), 255};
            // The point lies 4 below the upper edge of the body and 100 from the left, clear of
            // the rounded corner. At scale 1 points and pixels are the same, and each channel may
            // be off by 4.
            EXPECT_TRUE(pixelNear(*image, 100, kScreenHeight - height + 4, want, 4));
            std::string name = std::string("avatar_list_") +
                               (style == gfx::UserInterfaceStyle::Dark ? "dark_" : "light_") +
                               std::to_string(int(height));
            // The name holds the appearance and the height, such as avatar_list_dark_365, so the
            // six pictures do not overwrite each other.
            EXPECT_TRUE(snapshot(std::filesystem::path("snapshots") / (name + ".png")));
        }
    }
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Unspecified);
}

} // namespace
} // namespace avatar
