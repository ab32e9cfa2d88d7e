/*
 * Drives a FontListView on screen through taps and a fake downloader, and checks the grid, the
 * progress ring, the download icon, the reported font names and the default selection. The fixture
 * writes font.json before a test makes its list, so items have known indexes. A tap either selects
 * and reports at once or starts a download, which the test then moves on with progress, finish or
 * fail, and runTurns lets the list react before the outcome is read. The list's state is followed
 * through shouldSelectIndexPath (the font awaited), indexPathMap (address to item), progressMap
 * (item to fraction) and selectedIndexPath.
 */
#include "support/FontListTest.h"

#include <text/Render/TextRenderData.h>

#include <materials/testing/FakeMaterialDownloader.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <ui/CollectionViewFlowLayout.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

#include <testkit/TemporaryFolder.h>
#include <testkit/TestFonts.h>

#include <nlohmann/json.hpp>

#include <cmath>

namespace text {
namespace {

namespace fs = std::filesystem;

// Built during static initialisation, so list files and downloaded fonts go to a temporary home
// from the first test on.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Indexes into the list fixtureList builds, in the order it pushes its entries. A new entry or
// another order there has to be matched here, as the tests tap and compare by these numbers.
constexpr int kSemibold = 0;
constexpr int kBold = 1;
constexpr int kSerif = 2;
constexpr int kMono = 3;
constexpr int kPlain = 4;
constexpr int kJunk = 5;
constexpr int kInterCopy = 6;
constexpr int kSerifBold = 7;
constexpr int kFirstFiller = 8;
// The last item, behind the 52 fillers 8 to 59. In three columns it stands in row 20, about 1034
// points down (20 rows of 39.7 plus 12), which takes it off screen when the grid is at its top.
constexpr int kFar = 60;

// Components from 0 to 1 become bytes, rounded to the nearest: 0.5 gives 127.5 and so 128. The
// colour is resolved for the light appearance, so the pictures compared with it have to be drawn
// in that one.
testkit::Pixel pixelOf(const gfx::Color& color) {
    auto c = color.components(gfx::UserInterfaceStyle::Light);
    return {int(std::lround(c.red * 255)), int(std::lround(c.green * 255)), int(std::lround(c.blue * 255)),
            int(std::lround(c.alpha * 255))};
}

// The list of these tests, in this order whatever the display language (no entry names a locale).
std::string fixtureList() {
    using nlohmann::json;
    json list = json::array();
    list.push_back(
        {{"activeType", -1}, {"packageID", "SFUIText-Semibold"}, {"fontName", "SFUIText-Semibold"}});
    list.push_back({{"activeType", -1}, {"packageID", "SFUIText-Bold"}, {"fontName", "SFUIText-Bold"}});
    // The listed name differs from the PostScript name in the file, DejaVuSerif, so a report shows
    // which of the two was taken.
    list.push_back(
        {{"activeType", 0}, {"fontName", "DejaVuSerif Book"}, {"packageURL", "fonts/DejaVuSerif.ttf"}});
    list.push_back({{"fontName", "DejaVuSansMono"}, {"packageURL", "fonts/DejaVuSansMono.ttf"}});
    // No package URL and no activeType of -1: there is nothing to download and no built-in face to
    // report.
    list.push_back({{"packageID", "plain"}, {"fontName", "Plain"}});
    list.push_back({{"fontName", "Junk"}, {"packageURL", "fonts/Junk.ttf"}});
    list.push_back({{"fontName", "InterCopy"}, {"packageURL", "fonts/InterCopy.otf"}});
    // The listed name does not contain the file's PostScript name, DejaVuSerif-Bold, so a search
    // by that name can reach this entry only through the registered file.
    list.push_back({{"fontName", "Serif Bold Display"}, {"packageURL", "fonts/DejaVuSerif-Bold.ttf"}});
    // A filler's number is also its item index, which lets a test expect Filler-40 at item 40.
    for (int i = kFirstFiller; i < kFar; ++i)
        list.push_back({{"fontName", "Filler-" + std::to_string(i)},
                        {"packageURL", "fonts/filler-" + std::to_string(i) + ".ttf"}});
    list.push_back({{"fontName", "DejaVuSans-Bold"}, {"packageURL", "fonts/DejaVuSans-Bold.ttf"}});
    return list.dump();
}

class FontListViewTest : public FontListTest {
protected:
    // The file has to be there before makeList, as a new list shows what it holds. EXPECT is used
    // because an ASSERT returns from its function with a value-less return, which a constructor
    // does not allow.
    FontListViewTest() { EXPECT_TRUE(core::FileManager::writeAtomically(listFile(), fixtureList())); }

    std::shared_ptr<FontListView> makeList() {
        return show(ui::make<FontListView>(gfx::Rect{0, 100, kWidth, kHeight}, downloader));
    }

    // The full address of a package, which is the form indexPathMap uses for its keys; the
    // downloader's requested list holds the bare package URL instead.
    std::string addressOf(const std::string& packageURL) const { return server.url("/res/" + packageURL); }

    // Shared with each list made by makeList, so a test can look at the requests and decide itself
    // when a download moves on, ends or fails.
    std::shared_ptr<materials::FakeMaterialDownloader> downloader{
        std::make_shared<materials::FakeMaterialDownloader>()};
};

TEST_F(FontListViewTest, TheGridHasThreeColumnsOfPreviewProportionedItems) {
    auto list = makeList();
    ASSERT_EQ(list->fonts().size(), std::size_t(kFar + 1));
    auto& grid = *list->collectionView();
    EXPECT_EQ(grid.frame(), list->bounds());
    EXPECT_EQ(grid.numberOfItems(0), kFar + 1);
    EXPECT_EQ(grid.contentInset(), (gfx::EdgeInsets{16, 22, 16, 22}));
    const auto* layout = dynamic_cast<const ui::CollectionViewFlowLayout*>(grid.collectionViewLayout().get());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->scrollDirection(), ui::CollectionViewFlowLayout::ScrollDirection::Vertical);
    EXPECT_EQ(layout->minimumLineSpacing(), 12);
    EXPECT_EQ(layout->minimumInteritemSpacing(), 12);

    // floor((375 - 44 - 24) / 3) = 102 wide, in the 190 : 74 shape of the previews.
    const double w = 102;
    const double h = w / 190 * 74;
    for (int item = 0; item < 6; ++item) {
        SCOPED_TRACE(item);
        auto attributes = grid.layoutAttributesForItem({0, item});
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->frame.size.width, w);
        EXPECT_NEAR(attributes->frame.size.height, h, 1e-9);
        // Integer division gives the row: items 0 to 2 stand at 0 and items 3 to 5 at h + 12,
        // about 51.7.
        EXPECT_NEAR(attributes->frame.origin.y, (item / 3) * (h + 12), 1e-6);
    }
    const double left = grid.layoutAttributesForItem({0, 0})->frame.minX();
    // Looser than the size checks because rounding the width down leaves a spare point: 375 - 44 -
    // 3 * 102 is 25 for two gaps of 12. The layout may spread it, and the drift adds up towards
    // the third column.
    EXPECT_NEAR(grid.layoutAttributesForItem({0, 1})->frame.minX() - left, w + 12, 1.5);
    EXPECT_NEAR(grid.layoutAttributesForItem({0, 2})->frame.minX() - left, 2 * (w + 12), 3);

    // Another width gives other items.
    list->setFrame({0, 100, 320, kHeight});
    list->layoutIfNeeded();
    // Here (320 - 44 - 24) / 3 is 84, so the item size has to be worked out again when the list's
    // width changes, not kept from the first layout.
    EXPECT_EQ(grid.layoutAttributesForItem({0, 0})->frame.size.width, std::floor((320.0 - 44 - 24) / 3));

    EXPECT_EQ(list->backgroundColor(), foundation::ColorUtilities::background5());
    EXPECT_EQ(grid.backgroundColor(), foundation::ColorUtilities::background5());
}

TEST_F(FontListViewTest, CellsShowTheRingOnTheOutlineAndTheIconOnlyForFontsToDownload) {
    // The file is put in the download folder before the list is made, as if fetched in an earlier
    // run: its presence on disk is what hides the icon of that entry.
    ASSERT_TRUE(core::FileManager::createDirectory(downloaded("fonts")));
    ASSERT_TRUE(core::FileManager::writeAtomically(downloaded("fonts/DejaVuSansMono.ttf"),
                                                   fontBytes(kDejaVuFolder / "DejaVuSansMono.ttf")));
    auto list = makeList();
    auto* builtIn = cell(*list, kSemibold);
    auto* toDownload = cell(*list, kSerif);
    auto* present = cell(*list, kMono);
    auto* noPackage = cell(*list, kPlain);
    ASSERT_TRUE(builtIn && toDownload && present && noPackage);
    EXPECT_FALSE(iconShown(*builtIn));
    EXPECT_TRUE(iconShown(*toDownload));
    EXPECT_FALSE(iconShown(*present));
    // An entry without a package has no file on disk and is not built in, so it shows the icon
    // although a tap on it requests nothing.
    EXPECT_TRUE(iconShown(*noPackage));
    for (auto* shown : {builtIn, toDownload, present, noPackage})
        EXPECT_FALSE(ringShown(*shown));

    const gfx::Rect bounds = toDownload->bounds();
    EXPECT_EQ(toDownload->layer()->cornerRadius(), 4);
    const auto& ring = *toDownload->progressShapeLayer();
    EXPECT_EQ(ring.superlayer(), toDownload->layer().get());
    EXPECT_EQ(ring.frame(), bounds);
    EXPECT_DOUBLE_EQ(ring.lineWidth(), 2.2);
    EXPECT_EQ(ring.strokeColor(), foundation::ColorUtilities::mainColor().resolved(
                                      toDownload->traitCollection().userInterfaceStyle));
    EXPECT_EQ(ring.fillColor(), gfx::Color::clear());
    // The ring starts at the beginning of the path, so progress is shown by moving the stroke's
    // end alone.
    EXPECT_EQ(ring.strokeStart(), 0);
    // The outline inset by one point, from the top centre.
    const gfx::Rect outline = ring.path().bounds();
    EXPECT_NEAR(outline.minX(), 1, 1e-9);
    EXPECT_NEAR(outline.minY(), 1, 1e-9);
    EXPECT_NEAR(outline.maxX(), bounds.width() - 1, 1e-9);
    EXPECT_NEAR(outline.maxY(), bounds.height() - 1, 1e-9);

    // The preview fills the cell; the icon sits small in the top-right corner.
    auto preview = toDownload->imageView.lock();
    auto icon = toDownload->downloadImageView.lock();
    ASSERT_TRUE(preview && icon);
    EXPECT_EQ(preview->frame(), toDownload->contentView()->bounds());
    EXPECT_TRUE(icon->image());
    const gfx::Rect iconFrame = icon->frame();
    EXPECT_LE(iconFrame.width(), 20);
    EXPECT_GT(iconFrame.minX(), bounds.width() / 2);
    EXPECT_LT(iconFrame.maxY(), bounds.height() / 2);
}

TEST_F(FontListViewTest, AFirstTapDownloadsWithTheRingThenSelectsAndReportsTheNameInTheFile) {
    auto list = makeList();
    tapItem(*list, kSerif);
    // The request carries the package URL, while the entry the list keeps for the running download
    // is keyed by the full address.
    ASSERT_EQ(downloader->requested(), (std::vector<std::string>{"fonts/DejaVuSerif.ttf"}));
    EXPECT_EQ(list->shouldSelectIndexPath(), (ui::IndexPath{0, kSerif}));
    EXPECT_EQ(list->indexPathMap(),
              (std::map<std::string, ui::IndexPath>{{addressOf("fonts/DejaVuSerif.ttf"), {0, kSerif}}}));
    auto* shown = cell(*list, kSerif);
    // The icon goes as soon as the download starts. The ring is not shown at a fraction of 0,
    // though progressMap already holds the item.
    EXPECT_FALSE(iconShown(*shown));
    EXPECT_FALSE(ringShown(*shown));
    EXPECT_EQ(list->progressMap(), (std::map<ui::IndexPath, double>{{{0, kSerif}, 0.0}}));

    downloader->progress(0.4);
    EXPECT_TRUE(ringShown(*shown));
    EXPECT_DOUBLE_EQ(ringEnd(*shown), 0.4);
    // Drawn clockwise from the top centre: the right side is covered, the left not yet.
    const gfx::Rect frame = shown->convert(shown->bounds(), nullptr);
    const auto accent = pixelOf(foundation::ColorUtilities::mainColor());
    auto picture = snapshot();
    // The outline is about 100 by 37.7, so 275 around. From the top centre the middle of the right
    // side comes after 50 + 19, a quarter of the way, and the middle of the left side after about
    // 207, three quarters. At 0.4 the first is covered and the second is not.
    EXPECT_TRUE(pixelNear(*picture, frame.midX() + 5, frame.minY() + 1, accent, 16));
    EXPECT_TRUE(pixelNear(*picture, frame.maxX() - 1, frame.midY(), accent, 16));
    EXPECT_FALSE(testkit::near(pixelAt(*picture, frame.minX() + 1, frame.midY()), accent, 40));
    EXPECT_EQ(list->progressMap(), (std::map<ui::IndexPath, double>{{{0, kSerif}, 0.4}}));
    EXPECT_TRUE(reports.empty());

    // The finish hands over the real font's bytes, and the turns run afterwards let the list
    // register the file, select the item and report.
    downloader->finish(fontBytes(kDejaVuFolder / "DejaVuSerif.ttf"));
    runTurns();
    // The name read from the file, not the list's "DejaVuSerif Book".
    EXPECT_EQ(reports, (std::vector<std::string>{"DejaVuSerif"}));
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kSerif}));
    EXPECT_TRUE(list->progressMap().empty());
    // Asked for again, as the cell held since before the finish need not be the one that now shows
    // this item.
    shown = cell(*list, kSerif);
    EXPECT_TRUE(ringShown(*shown));
    EXPECT_DOUBLE_EQ(ringEnd(*shown), 1);
    EXPECT_FALSE(iconShown(*shown));
    picture = snapshot();
    EXPECT_TRUE(pixelNear(*picture, frame.minX() + 1, frame.midY(), accent, 16));
    // Registration remembers which package a PostScript name came from, which is how a default
    // font can later be traced to its entry.
    EXPECT_EQ(FontListView::registeredFonts().at("DejaVuSerif"), "fonts/DejaVuSerif.ttf");

    // The text layer then draws with it.
    TextModel model;
    // The reported name has to be usable as a text model's font as it stands; a name that is not
    // found would give another family here.
    model.fontName = reports.front();
    EXPECT_EQ(TextRenderData(model).font.family(), "DejaVu Serif");

    // Downloaded: a tap reports at once, every time.
    tapItem(*list, kSerif);
    tapItem(*list, kSerif);
    // One report from the download and one from each of the two taps: tapping the font that is
    // already selected reports again.
    EXPECT_EQ(reports, (std::vector<std::string>{"DejaVuSerif", "DejaVuSerif", "DejaVuSerif"}));
    EXPECT_EQ(downloader->requested().size(), 1u);

    // A built-in font reports its package id and takes the ring.
    tapItem(*list, kBold);
    EXPECT_EQ(reports.back(), "SFUIText-Bold");
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kBold}));
    EXPECT_DOUBLE_EQ(ringEnd(*cell(*list, kBold)), 1);
    EXPECT_TRUE(ringShown(*cell(*list, kBold)));
    // The ring moves with the selection, but the icon stays away from the font left behind,
    // because its file is on disk.
    EXPECT_FALSE(ringShown(*cell(*list, kSerif)));
    EXPECT_FALSE(iconShown(*cell(*list, kSerif)));
}

TEST_F(FontListViewTest, AFontWithoutAPackageOrAVetoedTapDoesNothing) {
    auto list = makeList();
    tapItem(*list, kSemibold);
    ASSERT_EQ(reports, (std::vector<std::string>{"SFUIText-Semibold"}));

    tapItem(*list, kPlain);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kSemibold}));
    // The tap ends before the item becomes the awaited one, so no later download could select it.
    EXPECT_FALSE(list->shouldSelectIndexPath());
    EXPECT_TRUE(downloader->requested().empty());

    bool allowed = false;
    int asked = 0;
    // Asked once for a tap, for a built-in font and for one to download alike. A refusal leaves
    // the selection, the reports and the downloader as they were, and the answer is not
    // remembered: the same tap passes once allowed is true.
    list->canSelected = [&] {
        ++asked;
        return allowed;
    };
    tapItem(*list, kBold);
    tapItem(*list, kSerif);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kSemibold}));
    EXPECT_TRUE(downloader->requested().empty());
    allowed = true;
    tapItem(*list, kBold);
    EXPECT_EQ(reports.back(), "SFUIText-Bold");
}

TEST_F(FontListViewTest, OnlyTheLastFontAwaitedIsSelectedAndAQueuedFontArrivesSilently) {
    auto list = makeList();
    tapItem(*list, kSerif);
    downloader->progress(0.5);
    tapItem(*list, kMono);
    // B waits behind A: no entry, no ring, icon still shown.
    EXPECT_EQ(list->shouldSelectIndexPath(), (ui::IndexPath{0, kMono}));
    EXPECT_EQ(list->indexPathMap().size(), 1u);
    EXPECT_FALSE(list->indexPathMap().contains(addressOf("fonts/DejaVuSansMono.ttf")));
    EXPECT_FALSE(ringShown(*cell(*list, kMono)));
    EXPECT_TRUE(iconShown(*cell(*list, kMono)));

    downloader->finish(fontBytes(kDejaVuFolder / "DejaVuSerif.ttf"));
    runTurns();
    // The first font is on disk now, so its icon is gone, but it is no longer awaited: it is
    // neither reported nor selected, and its progress entry is dropped.
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(list->selectedIndexPath());
    EXPECT_FALSE(ringShown(*cell(*list, kSerif)));
    EXPECT_FALSE(iconShown(*cell(*list, kSerif)));
    EXPECT_TRUE(list->progressMap().empty());

    // The downloader goes on to the waiting font by itself, with no second tap.
    ASSERT_EQ(downloader->running()->absoluteString(), addressOf("fonts/DejaVuSansMono.ttf"));
    downloader->progress(0.5);
    // Progress is matched to an item through indexPathMap, and the font that waited has no entry
    // there, so its ring stays hidden.
    EXPECT_FALSE(ringShown(*cell(*list, kMono)));
    downloader->finish(fontBytes(kDejaVuFolder / "DejaVuSansMono.ttf"));
    runTurns();
    // Being awaited is not enough: without that entry the finished download selects nothing
    // either. The file is kept, so the next tap selects the font with no third request.
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(list->selectedIndexPath());
    EXPECT_TRUE(fs::exists(downloaded("fonts/DejaVuSansMono.ttf")));

    tapItem(*list, kMono);
    EXPECT_EQ(reports, (std::vector<std::string>{"DejaVuSansMono"}));
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kMono}));
    EXPECT_EQ(downloader->requested().size(), 2u);
}

TEST_F(FontListViewTest, AFontChosenAtOnceIsNotReplacedByAnEarlierDownloadFinishing) {
    auto list = makeList();
    tapItem(*list, kSerif);
    // Choosing a built-in font also ends the wait for the one downloading. Otherwise its finish
    // would replace a choice made later.
    tapItem(*list, kBold);
    ASSERT_EQ(reports, (std::vector<std::string>{"SFUIText-Bold"}));
    downloader->finish(fontBytes(kDejaVuFolder / "DejaVuSerif.ttf"));
    runTurns();
    EXPECT_EQ(reports, (std::vector<std::string>{"SFUIText-Bold"}));
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kBold}));
    EXPECT_FALSE(ringShown(*cell(*list, kSerif)));
}

TEST_F(FontListViewTest, TappingAFontDuringItsOwnDownloadDropsTheRingToZeroUntilTheNextProgress) {
    auto list = makeList();
    tapItem(*list, kSerif);
    downloader->progress(0.6);
    ASSERT_TRUE(ringShown(*cell(*list, kSerif)));
    tapItem(*list, kSerif);
    // The second tap asks the downloader again, but the request joins the task under way: two
    // requests, one task, and still one entry for the address.
    EXPECT_EQ(downloader->requested().size(), 2u);
    EXPECT_EQ(downloader->taskList().size(), 1u);
    EXPECT_EQ(list->indexPathMap().at(addressOf("fonts/DejaVuSerif.ttf")), (ui::IndexPath{0, kSerif}));
    // The tap writes 0 over the 0.6 already reached, and a fraction of 0 hides the ring, until the
    // next report brings the real value back.
    EXPECT_FALSE(ringShown(*cell(*list, kSerif)));
    EXPECT_EQ(list->progressMap().at({0, kSerif}), 0);
    downloader->progress(0.7);
    EXPECT_TRUE(ringShown(*cell(*list, kSerif)));
    EXPECT_DOUBLE_EQ(ringEnd(*cell(*list, kSerif)), 0.7);
}

TEST_F(FontListViewTest, ReportsWhileACellIsOffScreenShowWhenItComesBack) {
    auto list = makeList();
    // Awaited: progress and the finish off screen.
    tapItem(*list, kFar);
    scrollToTop(*list);
    // Makes sure there is no cell to update, so that the progress below can reach the ring only by
    // way of progressMap.
    ASSERT_FALSE(list->collectionView()->cellForItem({0, kFar}));
    downloader->progress(0.3);
    EXPECT_EQ(list->progressMap().at({0, kFar}), 0.3);
    // The returning cell is set up from the stored fraction, with no new report from the
    // downloader.
    auto* back = cell(*list, kFar);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(ringShown(*back));
    EXPECT_DOUBLE_EQ(ringEnd(*back), 0.3);
    EXPECT_FALSE(iconShown(*back));
    scrollToTop(*list);
    downloader->finish(fontBytes(kDejaVuFolder / "DejaVuSans-Bold.ttf"));
    runTurns();
    EXPECT_EQ(reports, (std::vector<std::string>{"DejaVuSans-Bold"}));
    // The stored fraction is gone after the finish, so the full ring seen next comes from the
    // selection and not from leftover progress.
    EXPECT_TRUE(list->progressMap().empty());
    back = cell(*list, kFar);
    EXPECT_TRUE(ringShown(*back));
    EXPECT_DOUBLE_EQ(ringEnd(*back), 1);
}

TEST_F(FontListViewTest, ADownloadNoLongerAwaitedThatFinishesOffScreenLeavesNoRing) {
    auto list = makeList();
    tapItem(*list, kFar);
    downloader->progress(0.8);
    scrollToTop(*list);
    // Another font is now awaited; the far one finishes while scrolled away.
    tapItem(*list, kSerif);
    downloader->finish(fontBytes(kDejaVuFolder / "DejaVuSans-Bold.ttf"));
    runTurns();
    // The entry has to be dropped though no cell is there to show it. A leftover 0.8 would put a
    // ring on a font that is neither downloading nor selected when its cell comes back.
    EXPECT_FALSE(list->progressMap().contains({0, kFar}));
    EXPECT_TRUE(reports.empty());
    auto* back = cell(*list, kFar);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(ringShown(*back));
    EXPECT_FALSE(iconShown(*back));
    tapItem(*list, kFar);
    EXPECT_EQ(reports, (std::vector<std::string>{"DejaVuSans-Bold"}));
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kFar}));
}

TEST_F(FontListViewTest, AFailedDownloadBringsTheIconBackAndReportsNothing) {
    auto list = makeList();
    tapItem(*list, kSerif);
    downloader->progress(0.5);
    // The notice is not up before the failure, so the one found after it belongs to the failure.
    EXPECT_FALSE(ui::ProgressHUD::isVisible());
    downloader->fail();
    // Said when it happens, not left to the icon alone.
    auto hud = ui::ProgressHUD::current();
    // Read before the turns are run: the notice has to come from the failure call itself.
    EXPECT_TRUE(ui::ProgressHUD::isVisible() && hud &&
                hud->status() == foundation::LanguageUtil::stringWithKey("download_failed"));
    runTurns();
    auto* shown = cell(*list, kSerif);
    EXPECT_FALSE(ringShown(*shown));
    EXPECT_TRUE(iconShown(*shown));
    EXPECT_TRUE(list->progressMap().empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(list->selectedIndexPath());
    EXPECT_FALSE(fs::exists(downloaded("fonts/DejaVuSerif.ttf")));
    // The next tap tries again.
    tapItem(*list, kSerif);
    // The failed attempt leaves nothing that blocks the next one: the same tap makes a second
    // request and a task runs again.
    EXPECT_EQ(downloader->requested().size(), 2u);
    EXPECT_TRUE(downloader->running());
}

// As a file that is not a font: nothing reported, the font selected all the same; the file is removed so
// that the next tap fetches it again.
TEST_F(FontListViewTest, AFileRegistrationRefusesReportsNothingIsSelectedAndFetchedAgainOnTheNextTap) {
    auto list = makeList();
    // A built-in font is selected first, so the test can see the ring leave it. Its report is
    // cleared and the requests counted so far, so that later checks speak of the refused file
    // alone.
    tapItem(*list, kSemibold);
    reports.clear();
    const auto before = downloader->requested().size();
    tapItem(*list, kJunk);
    downloader->finish("<html>not a font</html>");
    runTurns();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kJunk}));
    EXPECT_FALSE(fs::exists(downloaded("fonts/Junk.ttf")));
    auto* shown = cell(*list, kJunk);
    EXPECT_TRUE(ringShown(*shown));
    EXPECT_FALSE(iconShown(*shown));
    EXPECT_FALSE(ringShown(*cell(*list, kSemibold)));
    tapItem(*list, kJunk);
    // One request for each of the two taps on this entry. The second is needed because the refused
    // file was removed; had it stayed, the tap would have found it on disk.
    EXPECT_EQ(downloader->requested().size(), before + 2);
    downloader->fail();
    // The refused file must leave the interface's own font as it was.
    EXPECT_EQ(gfx::Font::systemFont(20).postScriptName(), "Inter-Regular");
}

// A font whose PostScript name an interface font answers to already goes on with that font, as any
// registration of a name that answers does: its name is reported (its texts draw in the interface's font),
// the file stays, and the next tap reports it at once, with nothing fetched again.
TEST_F(FontListViewTest, AFontNamedAsAnInterfaceFontReportsThatNameAndStays) {
    auto list = makeList();
    tapItem(*list, kSemibold);
    reports.clear();
    const auto before = downloader->requested().size();
    tapItem(*list, kInterCopy);
    // The entry is served the interface's own font file, so the PostScript name in it,
    // Inter-Regular, already answers before the registration.
    downloader->finish(fontBytes(kInterRegular));
    runTurns();
    EXPECT_EQ(reports, (std::vector<std::string>{"Inter-Regular"}));
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kInterCopy}));
    EXPECT_TRUE(fs::exists(downloaded("fonts/InterCopy.otf")));
    tapItem(*list, kInterCopy);
    // The file stayed on disk, so the second tap adds a report but no request.
    EXPECT_EQ(downloader->requested().size(), before + 1);
    EXPECT_EQ(reports, (std::vector<std::string>{"Inter-Regular", "Inter-Regular"}));
    EXPECT_EQ(gfx::Font::systemFont(20).postScriptName(), "Inter-Regular");
}

// A font without a PostScript name of its own does not register: nothing reported, the font selected all
// the same. It is no broken download: the file stays, and the next tap selects it at once.
TEST_F(FontListViewTest, AFontWithoutAPostScriptNameReportsNothingIsSelectedAndStays) {
    auto list = makeList();
    tapItem(*list, kSemibold);
    reports.clear();
    const auto before = downloader->requested().size();
    tapItem(*list, kMono);
    // The entry is served a font that lacks a PostScript name. Unlike the page of HTML in the Junk
    // test it is a real font, which is why the file is kept.
    downloader->finish(fontBytes(testkit::testFont("no-postscript-name-1.ttf")));
    runTurns();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kMono}));
    EXPECT_TRUE(fs::exists(downloaded("fonts/DejaVuSansMono.ttf")));
    // Going away and back shows that the kept file is enough: the item is selected again with no
    // new request, and the one report is that of the built-in font in between.
    tapItem(*list, kSemibold);
    tapItem(*list, kMono);
    EXPECT_EQ(downloader->requested().size(), before + 1);
    EXPECT_EQ(reports, (std::vector<std::string>{"SFUIText-Semibold"}));
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kMono}));
}

TEST_F(FontListViewTest, UnreachableShowsTheNoticeAndRequestsNothing) {
    auto list = makeList();
    setReachable(false);
    tapItem(*list, kSerif);
    EXPECT_TRUE(downloader->requested().empty());
    // The item becomes the awaited one before the network is looked at, so it is set although
    // nothing was requested. No progress entry is made, and the icon stays.
    EXPECT_EQ(list->shouldSelectIndexPath(), (ui::IndexPath{0, kSerif}));
    auto hud = ui::ProgressHUD::current();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->status(), foundation::LanguageUtil::stringWithKey("network_unavailable_topic"));
    EXPECT_TRUE(iconShown(*cell(*list, kSerif)));
    EXPECT_TRUE(list->progressMap().empty());
}

TEST_F(FontListViewTest, TheDefaultFontIsFoundByNameOrByItsRegisteredFile) {
    ASSERT_TRUE(core::FileManager::createDirectory(downloaded("fonts")));
    ASSERT_TRUE(core::FileManager::writeAtomically(downloaded("fonts/DejaVuSerif-Bold.ttf"),
                                                   fontBytes(kDejaVuFolder / "DejaVuSerif-Bold.ttf")));
    // Registers the file for the rest of the run and gives its PostScript name, which the
    // DejaVuSerif-Bold case relies on. With no package URL, or with no file behind it, there is no
    // name.
    ASSERT_EQ(FontListView::registerFont(std::string("fonts/DejaVuSerif-Bold.ttf")), "DejaVuSerif-Bold");
    EXPECT_FALSE(FontListView::registerFont(std::nullopt));
    EXPECT_FALSE(FontListView::registerFont(std::string("fonts/missing.ttf")));

    struct Case {
        std::optional<std::string> name;
        std::optional<int> item;
    };
    const std::vector<Case> cases{
        {"SFUIText-Bold", kBold},
        // A part of a listed name.
        {"Mono", kMono},
        {"Filler-40", 40},
        // Registered in this run from the file of that entry.
        {"DejaVuSerif-Bold", kSerifBold},
        // Neither: nothing, though a font without a package is listed.
        {"Unknown-Face", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // A new list for each case, taken off screen at its end, so that a selection made for one name
    // cannot pass for the result of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        auto list = makeList();
        list->defaultFontName = c.name;
        list->selectDefaultFont();
        runTurns();
        // Choosing the default shows which font the text has already, so it is not reported as a
        // choice, not even after the turns have run.
        EXPECT_TRUE(reports.empty());
        if (!c.item) {
            EXPECT_FALSE(list->selectedIndexPath());
            EXPECT_TRUE(list->collectionView()->indexPathsForSelectedItems().empty());
            list->removeFromSuperview();
            continue;
        }
        const ui::IndexPath path{0, *c.item};
        EXPECT_EQ(list->selectedIndexPath(), path);
        // The grid keeps a selection of its own, which has to agree with the list's.
        EXPECT_EQ(list->collectionView()->indexPathsForSelectedItems(), (std::vector<ui::IndexPath>{path}));
        // Taken from the grid without scrolling to it first: a cell is there only if the selection
        // itself brought the item on screen.
        auto* shown = list->collectionView()->cellForItem(path);
        ASSERT_NE(shown, nullptr);
        EXPECT_DOUBLE_EQ(ringEnd(*dynamic_cast<FontListCell*>(shown)), 1);
        if (*c.item == 40) {
            // Scrolled to the vertical centre.
            auto& grid = *list->collectionView();
            // The item's middle in the grid's content, less the scroll offset, is its place on
            // screen. Item 40 is in row 13, so its middle lies about 692 points down and the grid
            // has to scroll to centre it.
            const double centre = grid.layoutAttributesForItem(path)->frame.midY() - grid.contentOffset().y;
            EXPECT_NEAR(centre, grid.bounds().height() / 2, 0.5);
        }
        list->removeFromSuperview();
    }
}

TEST_F(FontListViewTest, TheFontOfANewTextSelectsItsBuiltInEntryOfTheBundledList) {
    // Takes away the list the fixture wrote, so the view made next falls back to the bundled one.
    fs::remove(listFile());
    auto list = makeList();
    ASSERT_FALSE(list->fonts().empty());
    list->defaultFontName = "SFUIText-Semibold";
    list->selectDefaultFont();
    // Read with no turns run in between: the selection is made within selectDefaultFont. Its item
    // number is also the index into fonts().
    ASSERT_TRUE(list->selectedIndexPath());
    const auto& chosen = list->fonts()[static_cast<std::size_t>(list->selectedIndexPath()->item)];
    EXPECT_EQ(chosen.activeType, -1);
    EXPECT_EQ(chosen.fontName, "SFUIText-Semibold");
}

} // namespace
} // namespace text
