// The filter and adjust strips of the filter sheet, headless: tile layout, badges and download rings, the
// selection looks, the changed dot, taps reaching the model and the deferred first scroll.
#include "support/FilterFixtures.h"
#include "support/FilterSettingRecorder.h"

#include <panels/AdjustCollectionDelegate.h>
#include <panels/AdjustSettingCell.h>
#include <panels/CustomFilter.h>
#include <panels/FilterCollectionDelegate.h>
#include <panels/FilterSettingCell.h>
#include <panels/FilterSettingModel.h>
#include <panels/Interfaces.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/testing/FakeMaterialDownloader.h>

#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImagePlaceholder.h>
#include <foundation/NetworkImageView.h>

#include <net/ImageLoader.h>

#include <testkit/Pixels.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewCompositionalLayout.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Window.h>

#include <core/FileManager.h>
#include <core/URL.h>
#include <core/UserDefaults.h>

#include <gfx/Image.h>
#include <gfx/UserInterfaceStyle.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace panels {
namespace {

namespace fs = std::filesystem;
using materials::DownloadStatus;

// Built during static initialization, before gtest starts a test, and kept until the process ends,
// so the documents folder is already redirected when the fixture clears and fills it.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// A host with a path: packages land under "res/" of the documents folder.
constexpr const char* kHost = "http://127.0.0.1:9/res/";

// After "none" (0) and the model's divider (1): rows 2...
constexpr int kEffect = 2;     // no package
// The rows below follow from the order of kList: entry n of the list, counted from 0, lands on row
// n + 2. "group" is entry 1 and so row 3. Moving or adding an entry means renumbering these
// constants.
constexpr int kGroupStart = 3; // package not on the device, starts a group
constexpr int kFailed = 4;     // package not on the device, last download failed
constexpr int kDivider = 5;    // a divider of the list
constexpr int kOnDevice = 6;   // package on the device, starts a group
constexpr int kEmptyPackage = 7;
constexpr int kFirstFiller = 8;

// Each entry covers one case: with or without a package, on the device or not, a failed download,
// a divider, an empty package address. The fillers f1 to f7 make the strip wider than the
// 390-point window, so "last" starts out of view, and they share one icon address with "last", so
// one cached picture serves all eight.
const char* kList = R"({"items": [
    {"packageID": "effect", "iconURL": "i/effect.png", "titleMap": {"en": {"title": "Effect"}},
     "effectClassName": "GPUImageSepiaFilter"},
    {"packageID": "group", "iconURL": "i/group.png", "packageURL": "filters/group.png", "isGroupStart": true},
    {"packageID": "failed", "iconURL": "i/failed.png", "packageURL": "filters/failed.png", "downloadStatus": 4},
    {"packageID": "divider", "iconURL": "", "isPlaceholder": true},
    {"packageID": "ondevice", "iconURL": "i/ondevice.png", "packageURL": "filters/ondevice.png",
     "isGroupStart": true},
    {"packageID": "emptypackage", "iconURL": "i/empty.png", "packageURL": "",
     "effectClassName": "GPUImageGrayscaleFilter"},
    {"packageID": "f1", "iconURL": "i/f.png", "effectClassName": "GPUImageGrayscaleFilter"},
    {"packageID": "f2", "iconURL": "i/f.png", "effectClassName": "GPUImageGrayscaleFilter"},
    {"packageID": "f3", "iconURL": "i/f.png", "effectClassName": "GPUImageGrayscaleFilter"},
    {"packageID": "f4", "iconURL": "i/f.png", "effectClassName": "GPUImageGrayscaleFilter"},
    {"packageID": "f5", "iconURL": "i/f.png", "effectClassName": "GPUImageGrayscaleFilter"},
    {"packageID": "f6", "iconURL": "i/f.png", "effectClassName": "GPUImageGrayscaleFilter"},
    {"packageID": "f7", "iconURL": "i/f.png", "effectClassName": "GPUImageGrayscaleFilter"},
    {"packageID": "last", "iconURL": "i/f.png", "effectClassName": "GPUImageMonochromeFilter"}]})";

// f1 to f7 take rows 8 to 14, which leaves row 15 for "last" and makes 16 rows in all.
constexpr int kLast = kFirstFiller + 7;

// Adjust rows.
constexpr int kBrightness = 0;
// Rows of the model's own adjust list, not of kList. Row 4 is in view when the strip first lays
// out; row 7 is not and has to be scrolled to before a tap can reach it.
constexpr int kFade = 4;
constexpr int kTint = 7;

// Turns a colour into the 8-bit pixel a light-look snapshot should hold. Adding 0.5 before the cut
// to int rounds to the nearest step: 0.16 * 255 is 40.8, which becomes 41 and not 40. Alpha is
// fixed at 255, so only opaque colours give a meaningful result.
testkit::Pixel pixelOf(const gfx::Color& color) {
    const auto c = color.resolved(gfx::UserInterfaceStyle::Light).components();
    return {int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5), 255};
}

// The sheet as far as the strips see it: reloads and download reports go to the strips.
class StripSheet final : public FilterSettingPanel {
public:
    // The model sends its filter and adjust changes here; tests read them back from the recording
    // layer and set its picture to steer the drawn previews.
    std::shared_ptr<FilterSettingDelegate> filterSettingDelegate() const override { return layer; }
    ui::View* panelView() override { return nullptr; }
    void updateResetVisibility(bool) override {}
    // Reloads just the one tile, so a cell pointer taken before the call may no longer be the tile
    // on show. Tests lay the strip out and fetch the cell again after a value change.
    void setAdjustChanged(ui::IndexPath indexPath, bool) override {
        // A test usually makes only one of the two strips. The lock then fails for the other one
        // and the call is dropped.
        if (auto strip = adjust.lock())
            strip->collectionView()->reloadItems({indexPath});
    }
    void showAdjustSlider(const AdjustModel&) override {}
    // The model passed in is ignored: the strip reads its tiles from the filter setting model
    // again when it reloads.
    void reloadAdjust(const std::optional<AdjustModel>&) override { reloadAdjustStrip(); }
    // Keeps the item instead of opening a panel, so a test can tell that the tap got as far as the
    // model's request.
    void showTintSetting(const AdjustModel& item, std::optional<ui::IndexPath>) override { tintFor = item; }
    void setFilterStripOffset(double) override {}
    void setAdjustStripOffset(double) override {}
    void setFilterSliderHidden(bool) override {}
    void setFilterSliderInteractionEnabled(bool) override {}
    void setFilterSliderDefaultValue(double) override {}
    void setAdjustSliderHidden(bool) override {}
    void setCompareHidden(bool) override {}
    void reloadFilterStrip() override {
        if (auto strip = filter.lock())
            strip->collectionView()->reloadData();
    }
    // Left empty on purpose of the tests' scroll checks: the strip moves only by its own first
    // scroll or by a scroll the test asks for.
    void scrollFilterStrip(ui::IndexPath, bool) override {}
    void reloadAdjustStrip() override {
        if (auto strip = adjust.lock())
            strip->collectionView()->reloadData();
    }
    void scrollAdjustStrip(ui::IndexPath, bool) override {}
    void layoutNow() override {}
    // Closes the loop for download reports: the model finds the row for an address, calls this,
    // and the strip changes the tile if it is showing.
    void updateDownload(DownloadStatus status, ui::IndexPath indexPath, double progress) override {
        if (auto strip = filter.lock())
            strip->updateDownload(status, indexPath, progress);
    }

    std::shared_ptr<testing::RecordingLayer> layer{std::make_shared<testing::RecordingLayer>()};
    // Weak, so the sheet keeps no strip alive; the pointer returned by makeFilterStrip or
    // makeAdjustStrip has to be held for as long as reports should arrive.
    std::weak_ptr<FilterCollectionDelegate> filter;
    std::weak_ptr<AdjustCollectionDelegate> adjust;
    // Empty until the model asks for the tint panel, which is what the last step of the adjust
    // test looks for.
    std::optional<AdjustModel> tintFor;
};

// Gives each test a fresh window, list file, fake downloader and model, with no strip yet. A test
// first changes the model or the layer's picture if it needs to, then makes a strip and lays it
// out, because the strip's first look and first scroll come from the state it finds then.
class FilterStripsTest : public testkit::ScreenTest {
protected:
    // The strips sit away from the window's origin and from each other, so a tap or pixel check
    // that forgot to convert from strip to window coordinates would miss its tile.
    static constexpr double kFilterTop = 100;
    static constexpr double kAdjustTop = 300;

    // The order matters. The host is stored before the model is made, since package and icon
    // addresses are built on it, and the documents folder is emptied before the "ondevice" package
    // is written, so that it is the one package present whatever an earlier test left behind.
    FilterStripsTest() {
        registerInterfaces();
        core::UserDefaults::standard().setString("kResourceHost", kHost);
        fs::remove_all(core::FileManager::documentsDirectory());
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        root->setBackgroundColor(gfx::Color::white());
        window().setRootView(root);

        // The package of "ondevice" lies where the downloader stores it.
        const auto local =
            materials::MaterialDownloader::localFileURL(std::string(kHost) + "filters/ondevice.png");
        // The && chain stops at the first failure, so no folder is made from a missing path. The
        // file's content is plain text because only its presence decides the badge.
        EXPECT_TRUE(local && core::FileManager::createDirectory(local->parent_path()) &&
                    core::FileManager::writeAtomically(*local, "package"));

        const fs::path list = folder.path() / "filter.json";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // whole list is on disk when the model is created from it.
        std::ofstream(list) << kList;
        FilterSettingModel::Options options;
        options.listFile = list;
        options.appVersion = "1.0.0";
        options.downloader = downloader;
        model = FilterSettingModel::create(sheet, options);
    }

    // Starts the view on a plain flow layout, which the strip replaces with its own compositional
    // one. Nothing is laid out here; the caller does that, which lets the first-scroll test look
    // at the strip before and after a main queue turn.
    std::shared_ptr<FilterCollectionDelegate> makeFilterStrip() {
        auto view =
            ui::make<ui::CollectionView>(gfx::Rect{0, kFilterTop, 390, FilterCollectionDelegate::kHeight},
                                         std::make_shared<ui::CollectionViewFlowLayout>());
        root->addSubview(view);
        auto strip = ui::make<FilterCollectionDelegate>(model, view);
        sheet->filter = strip;
        return strip;
    }
    // Unlike the filter strip, this one needs an explicit setupCollectionView call before it is
    // used. Both layout passes are done here, so the visible cells exist when the function
    // returns.
    std::shared_ptr<AdjustCollectionDelegate> makeAdjustStrip() {
        auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
        layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
        // A spacing that must not survive: were it kept, row 1 would start at 78 and not at 68,
        // and the frame test would fail.
        layout->setMinimumLineSpacing(10); // the strip sets its own
        auto view = ui::make<ui::CollectionView>(
            gfx::Rect{0, kAdjustTop, 390, AdjustCollectionDelegate::kTileHeight}, layout);
        root->addSubview(view);
        auto strip = ui::make<AdjustCollectionDelegate>(model, view);
        strip->setupCollectionView();
        sheet->adjust = strip;
        root->layoutIfNeeded();
        view->layoutIfNeeded();
        return strip;
    }
    // Null has two meanings: the row is not on show, or its cell is of another kind, such as a
    // divider. A test that must tell these apart asks the collection view directly.
    static FilterSettingCell* filterCell(const FilterCollectionDelegate& strip, int row) {
        return dynamic_cast<FilterSettingCell*>(
            strip.collectionView()->cellForItem(ui::IndexPath::forItem(row, 0)));
    }
    static AdjustSettingCell* adjustCell(const AdjustCollectionDelegate& strip, int row) {
        return dynamic_cast<AdjustSettingCell*>(
            strip.collectionView()->cellForItem(ui::IndexPath::forItem(row, 0)));
    }
    // Where a tile is in the window now.
    static gfx::Rect windowFrame(const ui::View& cell) { return cell.convert(cell.bounds(), nullptr); }

    // Members are released in reverse order, so the fixture lets go of its model first and removes
    // the folder with the list last.
    testkit::TemporaryFolder folder;
    std::shared_ptr<ui::View> root;
    // This and the sheet are initialized before the constructor body runs, which hands both to the
    // model.
    std::shared_ptr<materials::FakeMaterialDownloader> downloader =
        std::make_shared<materials::FakeMaterialDownloader>();
    std::shared_ptr<StripSheet> sheet = std::make_shared<StripSheet>();
    std::shared_ptr<FilterSettingModel> model;
};

TEST_F(FilterStripsTest, FilterTilesDividersAndGroupGapsFollowTheList) {
    // Fourteen entries in the list plus the two rows the model puts in front. This stops the test
    // before wrong row constants could index past the frames.
    ASSERT_EQ(model->filterData().size(), std::size_t(kLast + 1));
    // The frames come from the entries alone, with no view involved, and start at x 0. The
    // layout's leading inset is checked separately further down.
    const auto frames = FilterCollectionDelegate::itemFrames(model->filterData());
    ASSERT_EQ(frames.size(), model->filterData().size());
    struct Case {
        int row;
        gfx::Rect frame;
    };
    // none 40 + 4; model divider 2 + 1 + 6; tile 60 + 4; a group start 12 more; list divider 2 + 1 + 6.
    const std::vector<Case> cases{
        {0, {0, 0, 40, 76}},           {1, {46, 26, 1, 14}},
        {kEffect, {53, 0, 60, 76}},    {kGroupStart, {129, 0, 60, 76}},
        {kFailed, {193, 0, 60, 76}},   {kDivider, {259, 26, 1, 14}},
        {kOnDevice, {278, 0, 60, 76}}, {kEmptyPackage, {342, 0, 60, 76}},
    };
    // Traced from the left: row 0 ends at 40, plus 4 and 2 puts the divider at 46; it ends at 47,
    // plus 6 puts "effect" at 53; that ends at 113, plus 4 and 12 puts "group" at 129. All values
    // are whole, so exact comparison of doubles holds.
    for (const auto& c : cases)
        EXPECT_EQ(frames[std::size_t(c.row)], c.frame) << "row " << c.row;
    EXPECT_EQ(frames[kGroupStart].minX() - frames[kEffect].maxX(), 16);

    // The layout places the group after the 12-point leading inset, as wide as the running position
    // after the last tile, with 12 more at the trailing end.
    auto strip = makeFilterStrip();
    root->layoutIfNeeded();
    strip->collectionView()->layoutIfNeeded();
    const auto& layout = *strip->collectionView()->collectionViewLayout();
    ASSERT_TRUE(dynamic_cast<const ui::CollectionViewCompositionalLayout*>(&layout));
    const auto band = layout.orthogonalSection(0);
    ASSERT_TRUE(band);
    // The running position includes the 4-point gap after the last tile. Row 15 runs from 854 to
    // 914, so the group is 918 wide and the content 942 with both insets.
    const double groupWidth = frames.back().maxX() + 4;
    EXPECT_EQ(band->contentSize.width, 12 + groupWidth + 12);
    EXPECT_EQ(band->contentSize.height, 76);
    for (const auto& c : cases) {
        auto placed = layout.layoutAttributesForItem(ui::IndexPath::forItem(c.row, 0));
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->frame, c.frame.offsetBy(12, 0)) << "row " << c.row;
    }
    // Dividers are plain grey tiles; everything else a filter tile.
    auto* divider = strip->collectionView()->cellForItem(ui::IndexPath::forItem(kDivider, 0));
    // Checked for presence first, because the cast below would give null for a missing cell as
    // well and the test would pass without a divider.
    ASSERT_TRUE(divider);
    EXPECT_FALSE(dynamic_cast<FilterSettingCell*>(divider));
    EXPECT_EQ(divider->backgroundColor(), foundation::ColorUtilities::gray92());
    EXPECT_TRUE(filterCell(*strip, 0));
}

TEST_F(FilterStripsTest, TilesShowTitlesPreviewsAndBadgesOfTheirEntries) {
    auto strip = makeFilterStrip();
    root->layoutIfNeeded();
    strip->collectionView()->layoutIfNeeded();
    const auto download = ui::ImageAssets::named("bg_download");
    const auto redownload = ui::ImageAssets::named("bg_redownload");
    ASSERT_TRUE(download && redownload);
    struct Case {
        int row;
        std::string title;
        bool badgeHidden;
        std::shared_ptr<gfx::Image> badge;
    };
    // The badge picture and its visibility are set separately: tiles with nothing to download
    // still carry the download picture, hidden. "failed" gets the other picture from the download
    // status stored in the list.
    const std::vector<Case> cases{
        {0, "Original", true, download},     // no package
        {kEffect, "Effect", true, download}, // no package
        {kGroupStart, "", false, download},  // not on the device, no title in any language
        {kFailed, "", false, redownload},    {kOnDevice, "", true, download}, // on the device
        {kEmptyPackage, "", true, download}, // an empty package address is no package
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        auto* cell = filterCell(*strip, c.row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->titleLabel->text(), c.title);
        EXPECT_EQ(cell->downloadStatus->isHidden(), c.badgeHidden);
        // Both sides are shared pointers, so this compares identity: it relies on a name giving
        // the same picture object at every lookup.
        EXPECT_EQ(cell->downloadStatus->image(), c.badge);
    }
    // "none" shows the original-picture icon centred; the others load their preview from the host.
    auto* none = filterCell(*strip, 0);
    ASSERT_TRUE(none && none->imageView->image());
    EXPECT_EQ(none->imageView->contentMode(), ui::ContentMode::Center);
    EXPECT_EQ(none->imageView->image()->renderingMode(), gfx::Image::RenderingMode::AlwaysOriginal);
    auto* effect = filterCell(*strip, kEffect);
    EXPECT_EQ(effect->imageView->imageURL(), std::string(kHost) + "i/effect.png");
    EXPECT_EQ(effect->imageView->contentMode(), ui::ContentMode::ScaleAspectFill);
}

// A picture with a clear margin round an opaque block of `colour`, as a cut-out is.
std::shared_ptr<gfx::Image> cutOut(filterfixtures::Rgba colour) {
    // A clear 40 by 30 picture whose block covers x 10 to 29 and y 10 to 19. The pixel at (10, 10)
    // begins at byte (10 * 40 + 10) * 4 = 1640, which assumes rows packed without padding.
    auto picture = filterfixtures::solid(40, 30, {0, 0, 0, 0});
    std::vector<std::uint8_t> px(picture->pixels().begin(), picture->pixels().end());
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x)
            std::copy(colour.begin(), colour.end(), px.begin() + (std::ptrdiff_t(y) * 40 + x) * 4);
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 40, 30, std::move(px));
}

// What an effect makes of one opaque pixel of `colour`, at full strength.
testkit::Pixel effectOf(const char* name, filterfixtures::Rgba colour) {
    // The expected colour comes from the filter itself, so the tile test proves which filter a
    // tile is drawn with, not that the filter's arithmetic is right.
    auto out = CustomFilter{name, 1.0}.outputImage(*filterfixtures::solid(1, 1, colour));
    // A fatal assertion needs a function returning void, so the failure is recorded here and an
    // empty pixel returned instead of reading a null picture.
    EXPECT_TRUE(out);
    if (!out)
        return {};
    const auto p = filterfixtures::pixel(*out, 0, 0);
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(FilterStripsTest, TilesOfFiltersDrawnHereShowTheLayerFilteredAndNoTileWaitsOnAPlaceholder) {
    constexpr filterfixtures::Rgba kRed{230, 40, 30, 255};
    constexpr filterfixtures::Rgba kGreen{40, 200, 60, 255};
    // Set before the strip is made, since the tiles draw their previews from the picture the layer
    // has when they are filled.
    sheet->layer->picture = cutOut(kRed);
    // An icon the host sent before: it shows instead of the drawn preview.
    const std::string cachedIcon = std::string(kHost) + "i/f.png";
    // Solid blue, a colour neither effect makes from the red or green block, so a blue filler tile
    // can only be the cached icon.
    net::ImageLoader::shared().storeImage(filterfixtures::solid(8, 8, {0, 0, 255, 255}), cachedIcon);
    struct Case {
        int row;
        const char* effect; // the drawn filter; none: the tile's own background
    };
    const std::vector<Case> cases{
        {kEffect, "sepia"},           // an effect, its icon not loadable
        {kEmptyPackage, "grayscale"}, // an empty package address: the effect draws it
        {kGroupStart, nullptr},       // a package not on the device cannot be drawn
        {kFailed, nullptr},
    };
    // Each tile brought to the middle of the strip and looked at in the window.
    const auto shown = [&](int row) -> std::pair<FilterSettingCell*, std::shared_ptr<gfx::Image>> {
        // The strip is made further down, after this lambda, so it is found through the sheet at
        // call time and must exist by then.
        auto strip = sheet->filter.lock();
        const auto indexPath = ui::IndexPath::forItem(row, 0);
        // Not animated, so the offset is final at once; the layout passes after it create the cell
        // for the new position before the snapshot is taken.
        strip->collectionView()->scrollToItem(indexPath, ui::CollectionView::CenteredHorizontally, false);
        root->layoutIfNeeded();
        strip->collectionView()->layoutIfNeeded();
        return {filterCell(*strip, row), snapshot()};
    };
    const auto check = [&](filterfixtures::Rgba colour) {
        for (const auto& c : cases) {
            SCOPED_TRACE("row " + std::to_string(c.row));
            auto [cell, shot] = shown(c.row);
            ASSERT_TRUE(cell);
            EXPECT_TRUE(cell->imageView->placeholderView()->isHidden());
            const gfx::Rect tile = cell->imageView->convert(cell->imageView->bounds(), nullptr);
            // The picture's block fills the tile, corners included: its clear margin is cut away.
            const testkit::Pixel want =
                c.effect ? effectOf(c.effect, colour) : pixelOf(foundation::ColorUtilities::gray92());
            // The centre alone would prove little, as the block lies in the middle of the
            // uncropped picture too. The two upper corners show whether the clear margin was
            // really cut away.
            for (const gfx::Point at : {tile.center(), gfx::Point{tile.minX() + 6, tile.minY() + 6},
                                        gfx::Point{tile.maxX() - 6, tile.minY() + 6}})
                EXPECT_TRUE(pixelNear(*shot, at.x, at.y, want, 6)) << at.x << "," << at.y;
        }
        // The cached icon wins over the drawn preview, so this tile is expected to be blue
        // whichever colour the layer's picture has.
        auto [iconTile, shot] = shown(kFirstFiller);
        ASSERT_TRUE(iconTile);
        const gfx::Rect tile = iconTile->imageView->convert(iconTile->imageView->bounds(), nullptr);
        EXPECT_TRUE(pixelNear(*shot, tile.midX(), tile.midY(), testkit::blue, 6));
    };

    auto strip = makeFilterStrip();
    check(kRed);
    // The host refuses the other icons; the tiles' loads share these downloads, so once these end theirs
    // have ended too. The refusals change nothing, and nothing is left playing.
    int ended = 0;
    // The handles are kept until the test ends, so none goes away while its load is pending; the
    // callbacks write to `ended`, which is declared earlier and outlives them.
    std::vector<net::ImageLoadHandle> loads;
    for (const char* icon : {"i/effect.png", "i/empty.png", "i/group.png", "i/failed.png"})
        loads.push_back(net::ImageLoader::shared().load(std::string(kHost) + icon,
                                                        [&](const net::ImageLoader::Result&) { ++ended; }));
    ASSERT_TRUE(runUntil([&] { return ended == 4; }));
    // One more turn lets work that the ended loads put on the main queue reach the tiles before
    // they are looked at again.
    runTurns(1);
    check(kRed);
    for (auto* shown : strip->collectionView()->visibleCells()) {
        if (auto* tile = dynamic_cast<FilterSettingCell*>(shown)) {
            EXPECT_TRUE(tile->imageView->placeholderView()->isHidden()) << tile->titleLabel->text();
        }
    }

    // Another layer's picture: the next reload draws the tiles from it.
    sheet->layer->picture = cutOut(kGreen);
    // A new picture does not redraw tiles already filled; the reload is what makes them read it.
    strip->collectionView()->reloadData();
    check(kGreen);
    // The shared loader outlives the test, and the blue icon would otherwise turn up in the tiles
    // of tests that run later in the same process.
    net::ImageLoader::shared().memoryCache().clear();
    net::ImageLoader::shared().diskCache().clear();
}

TEST_F(FilterStripsTest, DownloadReportsMoveTheRingAndBadgeImageOfAVisibleTileOnly) {
    auto strip = makeFilterStrip();
    root->layoutIfNeeded();
    strip->collectionView()->layoutIfNeeded();
    // Lets the strip's deferred first scroll pass, so that tiles do not move between reading their
    // place and checking pixels.
    runTurns(1);
    auto* cell = filterCell(*strip, kGroupStart);
    ASSERT_TRUE(cell && cell->progressShapeLayer());
    // Belongs to the cell fetched above, so it is read only up to the reload further down, after
    // which the cell is fetched anew.
    const auto& ring = *cell->progressShapeLayer();
    EXPECT_EQ(ring.frame(), cell->imageView->frame());

    // The model's own reports: a download starts, moves, fails.
    model->didAddDownload(*core::URL::parse(std::string(kHost) + "filters/group.png"));
    // The report went the whole way: address to model, model to sheet, sheet to strip, strip to
    // tile. A start is drawn as 1 percent, so the ring can be seen before any progress arrives.
    EXPECT_FALSE(ring.isHidden());
    EXPECT_DOUBLE_EQ(ring.strokeEnd(), 0.01);
    EXPECT_EQ(cell->downloadStatus->image(), nullptr);
    EXPECT_FALSE(cell->downloadStatus->isHidden()) << "visibility waits for a reload";

    // A short arc clockwise from the top centre of the preview: there in main colour, nowhere else.
    const gfx::Rect preview = cell->imageView->convert(cell->imageView->bounds(), nullptr);
    const testkit::Pixel main = pixelOf(foundation::ColorUtilities::mainColor());
    const auto shot = snapshot();
    // The arc starts at the middle of the top edge and runs right: 1 point right lies on it, 3
    // points left is before its start and 6 points right is past its end. The wide tolerance of 40
    // allows for softened edges.
    EXPECT_TRUE(pixelNear(*shot, preview.midX() + 1, preview.minY(), main, 40));
    EXPECT_FALSE(pixelNear(*shot, preview.midX() - 3, preview.minY(), main, 40));
    EXPECT_FALSE(pixelNear(*shot, preview.midX() + 6, preview.minY(), main, 40));

    // Goes straight to the strip, so the model does not learn of this progress; only the tile
    // changes.
    strip->updateDownload(DownloadStatus::downloading, ui::IndexPath::forItem(kGroupStart, 0), 0.5);
    EXPECT_DOUBLE_EQ(ring.strokeEnd(), 0.5);
    model->didFailDownload(*core::URL::parse(std::string(kHost) + "filters/group.png"));
    EXPECT_TRUE(ring.isHidden());
    EXPECT_EQ(cell->downloadStatus->image(), ui::ImageAssets::named("bg_redownload"));
    // A reload keeps it: the model remembers the failure.
    strip->collectionView()->reloadData();
    strip->collectionView()->layoutIfNeeded();
    cell = filterCell(*strip, kGroupStart);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->downloadStatus->image(), ui::ImageAssets::named("bg_redownload"));
    EXPECT_FALSE(cell->downloadStatus->isHidden());

    // A report for a tile out of view changes no shown tile; the tile shows the model's state when it
    // scrolls in.
    ASSERT_FALSE(filterCell(*strip, kLast));
    std::vector<std::pair<FilterSettingCell*, double>> before;
    for (auto* shown : strip->collectionView()->visibleCells())
        if (auto* tile = dynamic_cast<FilterSettingCell*>(shown))
            before.emplace_back(tile, tile->progress());
    // The strip drops this, and the model never hears of it. That is why the tile shows progress 0
    // and a hidden ring once it scrolls in, and not 0.7.
    strip->updateDownload(DownloadStatus::downloading, ui::IndexPath::forItem(kLast, 0), 0.7);
    for (const auto& [tile, progress] : before)
        EXPECT_EQ(tile->progress(), progress);
    strip->collectionView()->scrollToItem(ui::IndexPath::forItem(kLast, 0), ui::CollectionView::Right, false);
    strip->collectionView()->layoutIfNeeded();
    auto* last = filterCell(*strip, kLast);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->progress(), 0);
    EXPECT_TRUE(last->progressShapeLayer()->isHidden());
}

TEST_F(FilterStripsTest, ATapSelectsThroughTheModelAndTheReloadShowsTheSelection) {
    auto strip = makeFilterStrip();
    root->layoutIfNeeded();
    strip->collectionView()->layoutIfNeeded();
    runTurns(1);
    auto* effect = filterCell(*strip, kEffect);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->imageView->layer()->borderWidth(), 0);
    // Taps use window coordinates, hence the converted frame.
    tap(windowFrame(*effect).center());
    runTurns(1);
    EXPECT_EQ(model->filterSelectedIndexPath(), ui::IndexPath::forRow(kEffect, 0));
    // The reload shows only that the strip looks right; the record shows that the model also
    // passed the choice on to the layer, at full intensity.
    ASSERT_FALSE(sheet->layer->sent.empty());
    ASSERT_TRUE(sheet->layer->sent.back().filter);
    EXPECT_EQ(sheet->layer->sent.back().filter->id, "effect");
    EXPECT_EQ(sheet->layer->sent.back().filter->filterIntensity, 1.0);

    const gfx::Color main = foundation::ColorUtilities::mainColor().resolved(gfx::UserInterfaceStyle::Light);
    // The selection reloaded the strip, so the earlier pointer may belong to another row or to no
    // visible tile.
    effect = filterCell(*strip, kEffect);
    auto* none = filterCell(*strip, 0);
    ASSERT_TRUE(effect && none);
    EXPECT_EQ(effect->imageView->layer()->borderWidth(), 2);
    EXPECT_EQ(effect->imageView->layer()->borderColor(), main);
    EXPECT_EQ(effect->titleLabel->textColor().resolved(gfx::UserInterfaceStyle::Light), main);
    // Row 0 must be plain as well: a strip that marked the new tile without clearing others would
    // pass the checks above.
    EXPECT_EQ(none->imageView->layer()->borderWidth(), 0);
    EXPECT_EQ(none->titleLabel->textColor().resolved(gfx::UserInterfaceStyle::Light),
              foundation::ColorUtilities::text3().resolved(gfx::UserInterfaceStyle::Light));
}

TEST_F(FilterStripsTest, TheFirstScrollToTheSelectedFilterWaitsOneMainQueueTurn) {
    EditFilter selected;
    selected.id = "last";
    selected.filterIntensity = 1;
    // Done before the strip exists, so the selection is there at its first layout and the strip
    // has a row to scroll to.
    model->loadSetting(selected, std::nullopt);
    ASSERT_EQ(model->filterSelectedIndexPath(), ui::IndexPath::forRow(kLast, 0));
    auto strip = makeFilterStrip();
    root->layoutIfNeeded();
    strip->collectionView()->layoutIfNeeded();
    auto* band = strip->collectionView()->scrollViewForSection(0);
    ASSERT_TRUE(band);
    // Still at the start after a full layout pass, which shows that the scroll is not part of
    // layout.
    EXPECT_EQ(band->contentOffset().x, 0);
    EXPECT_FALSE(filterCell(*strip, kLast));
    runTurns(1);
    // The turn changes only the offset; this pass brings in the cell for row 15.
    strip->collectionView()->layoutIfNeeded();
    auto* last = filterCell(*strip, kLast);
    ASSERT_TRUE(last);
    EXPECT_GT(band->contentOffset().x, 0);
    // The last tile cannot come to the middle: the strip stops at its end.
    EXPECT_EQ(band->contentOffset().x, band->contentSize().width - band->bounds().width());
}

TEST_F(FilterStripsTest, AdjustTilesAre68By52SideBySide) {
    auto strip = makeAdjustStrip();
    ASSERT_EQ(strip->collectionView()->numberOfItems(0), 12);
    EXPECT_EQ(strip->collectionView()->contentInset(), (gfx::EdgeInsets{0, 4, 0, 4}));
    const auto& layout = *strip->collectionView()->collectionViewLayout();
    for (int row = 0; row < 12; ++row) {
        auto placed = layout.layoutAttributesForItem(ui::IndexPath::forItem(row, 0));
        ASSERT_TRUE(placed);
        // The tiles touch, so row 11 starts at 748. The 4-point side insets belong to the
        // collection view and do not shift these frames.
        EXPECT_EQ(placed->frame, (gfx::Rect{68.0 * row, 0, 68, 52})) << "row " << row;
    }
    // Titles of every length keep the tile size.
    auto* shown = adjustCell(*strip, kBrightness);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->titleLabel->text(), "Brightness");
    EXPECT_EQ(shown->bounds().size, (gfx::Size{68, 52}));
}

TEST_F(FilterStripsTest, TheSelectedAdjustTileWearsTheMainColourAndTheChangedDotFollowsTheValue) {
    auto strip = makeAdjustStrip();
    auto* brightness = adjustCell(*strip, kBrightness);
    ASSERT_TRUE(brightness && brightness->imageView->image());
    EXPECT_TRUE(brightness->statusView->isHidden());
    // The unselected icon keeps its own colours; a template picture would take the tint colour
    // instead.
    EXPECT_NE(brightness->imageView->image()->renderingMode(), gfx::Image::RenderingMode::AlwaysTemplate);

    tap(windowFrame(*brightness).center());
    runTurns(1);
    ASSERT_EQ(model->adjustSelectedIndexPath(), ui::IndexPath::forRow(kBrightness, 0));
    strip->collectionView()->layoutIfNeeded();
    // Selecting may have reloaded the tile, so the cell is fetched again after layout here and
    // after each later change.
    brightness = adjustCell(*strip, kBrightness);
    ASSERT_TRUE(brightness && brightness->imageView->image());
    // No selected icon of its own: the plain icon drawn in the main colour.
    EXPECT_EQ(brightness->imageView->image()->renderingMode(), gfx::Image::RenderingMode::AlwaysTemplate);
    const gfx::Color main = foundation::ColorUtilities::mainColor().resolved(gfx::UserInterfaceStyle::Light);
    EXPECT_EQ(brightness->imageView->tintColor().resolved(gfx::UserInterfaceStyle::Light), main);
    EXPECT_EQ(brightness->titleLabel->textColor().resolved(gfx::UserInterfaceStyle::Light), main);
    {
        // The icon is drawn in the main colour: no pixel keeps the icon's own dark stroke.
        const auto shot = snapshot();
        const gfx::Rect icon = brightness->imageView->convert(brightness->imageView->bounds(), nullptr);
        const testkit::Pixel ownStroke{0x29, 0x2E, 0x47, 255};
        int inMain = 0;
        // Samples start half a point in and step by one, which keeps them at the middle of each
        // point and off the edges.
        for (double y = icon.minY() + 0.5; y < icon.maxY(); y += 1)
            for (double x = icon.minX() + 0.5; x < icon.maxX(); x += 1) {
                const testkit::Pixel p = pixelAt(*shot, x, y);
                EXPECT_FALSE(testkit::near(p, ownStroke, 60)) << x << ", " << y;
                inMain += testkit::near(p, pixelOf(main), 40) ? 1 : 0;
            }
        // Without this, an icon that drew nothing at all would pass the loop above.
        EXPECT_GT(inMain, 10);
    }

    // A moved value shows the dot; back at the default it goes.
    EXPECT_TRUE(brightness->statusView->isHidden());
    // The value goes to the selected adjust row, so the earlier tap on brightness is needed for
    // this to reach it.
    model->adjustValueChanged(0.5);
    strip->collectionView()->layoutIfNeeded();
    brightness = adjustCell(*strip, kBrightness);
    ASSERT_TRUE(brightness);
    EXPECT_FALSE(brightness->statusView->isHidden());
    EXPECT_EQ(brightness->statusView->backgroundColor()->resolved(gfx::UserInterfaceStyle::Light), main);
    // Brightness has 0 as its default, so the dot depends on the value now and not on whether it
    // was ever moved.
    model->adjustValueChanged(0);
    strip->collectionView()->layoutIfNeeded();
    EXPECT_TRUE(adjustCell(*strip, kBrightness)->statusView->isHidden());

    // The fade row has a selected icon of its own.
    auto* fade = adjustCell(*strip, kFade);
    // Row 4 spans 272 to 340 in the content, so it is in view without scrolling.
    ASSERT_TRUE(fade);
    tap(windowFrame(*fade).center());
    runTurns(1);
    strip->collectionView()->layoutIfNeeded();
    fade = adjustCell(*strip, kFade);
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->imageView->image(), ui::ImageAssets::named("adjust_fade_s"));
    brightness = adjustCell(*strip, kBrightness);
    // With the selection moved on, the tile is back to the asset itself and not the template form
    // of it used while selected.
    EXPECT_EQ(brightness->imageView->image(), ui::ImageAssets::named("adjust_brightness"));
    // The plain title colour comes to 41, 46, 71 in 8 bits, the same as the icon's own stroke
    // checked above.
    EXPECT_EQ(brightness->titleLabel->textColor().resolved(gfx::UserInterfaceStyle::Light),
              gfx::Color::rgb(0.16, 0.18, 0.28));

    // The tint row goes to the model, which opens the tint panel.
    strip->collectionView()->scrollToItem(ui::IndexPath::forItem(kTint, 0),
                                          ui::CollectionView::CenteredHorizontally, false);
    // Row 7 starts at 476, beyond the window's width, so it has a cell and a place to tap only
    // after the scroll and this layout pass.
    strip->collectionView()->layoutIfNeeded();
    auto* tint = adjustCell(*strip, kTint);
    ASSERT_TRUE(tint);
    tap(windowFrame(*tint).center());
    runTurns(1);
    // Set only by the sheet's tint request; the earlier taps on brightness and fade do not make
    // one.
    ASSERT_TRUE(sheet->tintFor);
    EXPECT_EQ(sheet->tintFor->type, AdjustType::tint);
}

} // namespace
} // namespace panels
