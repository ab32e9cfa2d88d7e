#include "support/PickerFixture.h"

#include <photos/PhotoAlbumCell.h>
#include <photos/PhotoAlbumView.h>

#include <foundation/LanguageUtil.h>

#include <media/ImageResultInfo.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/TableView.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <media/FakeImageManager.h>
#include <media/FetchOptions.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace photos::testing {
namespace {

using foundation::LanguageUtil;

// A PNG whose header and end mark are sound but whose image data fails its checksum: the library lists
// it, and it never decodes.
void writeUndecodablePng(const std::filesystem::path& path) {
    std::vector<std::uint8_t> pixels(64 * 64 * 4, 90);
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 64, 64, std::move(pixels), true);
    auto png = gfx::ImageEncoder::png(*image);
    ASSERT_TRUE(png);
    std::vector<std::uint8_t> bytes = *png;
    const std::string idat = "IDAT";
    auto at = std::search(bytes.begin(), bytes.end(), idat.begin(), idat.end());
    ASSERT_NE(at, bytes.end());
    for (auto it = at + 4; it != at + 12 && it != bytes.end(); ++it)
        *it ^= 0x5a;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    testkit::setFileTime(path, testkit::year(2040));
}

TEST_F(PickerTest, TappingTheNewestPhotoHandsOnTheFullImageWithinTheTargetSize) {
    testkit::writePhoto(root() / "big.jpg", {2400, 1600, std::nullopt, testkit::year(2030)});
    struct Case {
        std::optional<foundation::OperationEntry> from;
        int longSide;
    };
    for (const Case c : {Case{std::nullopt, 2048}, Case{foundation::OperationEntry::avatar, 1080}}) {
        SCOPED_TRACE(c.longSide);
        picks.picks.clear();
        makePicker();
        picker->from = c.from;
        show();
        const int newest = 1 + int(picker->builtInImages().size());
        ASSERT_EQ(library->fileForAsset(*cell(newest)->localIdentifier), root() / "big.jpg");
        tapItem(newest);
        EXPECT_NE(picker->loadingView(), nullptr);
        ASSERT_TRUE(runUntil([&] { return !picks.picks.empty(); }));
        EXPECT_EQ(picker->loadingView(), nullptr);
        ASSERT_EQ(picks.picks.size(), 1u);
        const auto& image = *picks.picks[0].image;
        EXPECT_EQ(image.pixelWidth(), c.longSide);
        EXPECT_NEAR(image.pixelHeight(), c.longSide * 2 / 3, 1);
        EXPECT_FALSE(picks.picks[0].isSample);
        picker.reset();
        navigation.reset();
        present(ui::make<ui::ViewController>());
        settle();
    }
}

TEST_F(PickerTest, APhotoThatDoesNotDecodeShowsBlankAndRefusesThePick) {
    writeUndecodablePng(root() / "damaged.png");
    start();
    const int newest = 1 + int(picker->builtInImages().size());
    ASSERT_EQ(library->fileForAsset(*cell(newest)->localIdentifier), root() / "damaged.png");
    // Its neighbour gets a thumbnail; the damaged one stays without.
    ASSERT_TRUE(runUntil([&] { return cell(newest + 1)->imageView->image() != nullptr; }));
    runTurns(3);
    EXPECT_EQ(cell(newest)->imageView->image(), nullptr);

    tapItem(newest);
    ASSERT_TRUE(runUntil([&] { return hudShows(LanguageUtil::stringWithKey("open_image_failed_hint")); }));
    EXPECT_EQ(picker->loadingView(), nullptr);
    EXPECT_TRUE(picks.picks.empty());

    // The picker stays usable.
    settle();
    tapItem(newest + 1);
    ASSERT_TRUE(runUntil([&] { return !picks.picks.empty(); }));
    EXPECT_NE(picks.picks[0].image, nullptr);
}

// Writes `jpeg` followed by `after` and then `hole` zero bytes (a hole in the file), with a file time in
// `year`.
void writeJpegWithTrailer(const std::filesystem::path& path, const std::vector<std::uint8_t>& jpeg,
                          const std::vector<std::uint8_t>& after, std::uint64_t hole, int year) {
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        out.write(reinterpret_cast<const char*>(after.data()), std::streamsize(after.size()));
    }
    std::filesystem::resize_file(path, jpeg.size() + after.size() + hole);
    testkit::setFileTime(path, testkit::year(year));
}

// What a phone appends to a photo: a short video, an ISO media file starting with its "ftyp" box; 64 KB.
std::vector<std::uint8_t> videoTrailer() {
    std::vector<std::uint8_t> video{0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0};
    for (std::size_t i = 0; video.size() < 64 * 1024; ++i)
        video.push_back(std::uint8_t(i * 13 % 251));
    return video;
}

TEST_F(PickerTest, PhotosWithDataAfterTheirEndAreListedAndPickedWhole) {
    // The newest photo carries a video after its end marker, the next 190 MB; the sample folder's
    // "broken.jpg" is cut short.
    const auto photo = testkit::photoBytes({320, 240, std::nullopt, std::nullopt});
    writeJpegWithTrailer(root() / "video.jpg", photo, videoTrailer(), 0, 2040);
    writeJpegWithTrailer(root() / "long.jpg", testkit::photoBytes({64, 64, std::nullopt, std::nullopt}), {},
                         190'000'000, 2039);
    start();
    std::vector<std::string> listed;
    for (const auto& asset : library->fetchAssets(media::FetchOptions{}))
        listed.push_back(library->fileForAsset(asset.localIdentifier)->filename().string());
    std::ranges::sort(listed);
    EXPECT_EQ(listed, (std::vector<std::string>{"long.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg",
                                                "video.jpg"}));

    const int newest = 1 + int(picker->builtInImages().size());
    ASSERT_EQ(library->fileForAsset(*cell(newest)->localIdentifier), root() / "video.jpg");
    ASSERT_EQ(library->fileForAsset(*cell(newest + 1)->localIdentifier), root() / "long.jpg");
    // Both get their grid thumbnails (what the long one's costs: the hostile-image tests' file rows).
    ASSERT_TRUE(runUntil([&] {
        return cell(newest)->imageView->image() != nullptr && cell(newest + 1)->imageView->image() != nullptr;
    }));

    tapItem(newest);
    ASSERT_TRUE(runUntil([&] { return !picks.picks.empty(); }));
    const auto expected = gfx::ImageDecoder::decode(photo);
    ASSERT_TRUE(expected);
    const auto& picked = *picks.picks[0].image;
    ASSERT_EQ(picked.pixelWidth(), 320);
    ASSERT_EQ(picked.pixelHeight(), 240);
    const auto pickedPixels = picked.converted(gfx::Image::Format::RGBA8);
    const auto expectedPixels = (*expected)->converted(gfx::Image::Format::RGBA8);
    EXPECT_TRUE(std::ranges::equal(pickedPixels->pixels(), expectedPixels->pixels()));
}

// A saved cut-out: clear everywhere but a green square in the middle third.
void writeTransparentPng(const std::filesystem::path& path) {
    constexpr int kSide = 96;
    std::vector<std::uint8_t> pixels(kSide * kSide * 4, 0);
    for (int y = kSide / 3; y < 2 * kSide / 3; ++y)
        for (int x = kSide / 3; x < 2 * kSide / 3; ++x) {
            auto* p = pixels.data() + (std::size_t(y) * kSide + std::size_t(x)) * 4;
            p[1] = 255;
            p[3] = 255;
        }
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, kSide, kSide, std::move(pixels), false);
    auto png = gfx::ImageEncoder::png(*image);
    ASSERT_TRUE(png);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    testkit::setFileTime(path, testkit::year(2040));
}

TEST_F(PickerTest, ATransparentPictureShowsOnTheGridOnceItsThumbnailArrives) {
    writeTransparentPng(root() / "cutout.png");
    start();
    const int newest = 1 + int(picker->builtInImages().size());
    ASSERT_EQ(library->fileForAsset(*cell(newest)->localIdentifier), root() / "cutout.png");
    ASSERT_TRUE(runUntil([&] { return cell(newest)->imageView->image() != nullptr; }));
    settle();
    const ui::View& shown = *cell(newest)->imageView;
    const gfx::Rect frame = shown.convert(shown.bounds(), nullptr);
    // The clear corner shows the grid's own background, the picture's middle its green.
    const testkit::Pixel page = pixelAt({frame.minX() - 2, frame.midY()});
    const testkit::Pixel corner = pixelAt({frame.minX() + 6, frame.minY() + 6});
    EXPECT_TRUE(testkit::near(corner, page, 3)) << corner << " against the grid's " << page;
    EXPECT_TRUE(testkit::near(pixelAt({frame.midX(), frame.midY()}), testkit::green, 3));
}

// A scroll by whole device pixels moves the cells' kept pictures: a cell that stays on the screen is not
// drawn again (its photo is not scaled anew), only the cells coming into view draw theirs, and every frame
// equals the same grid drawn whole.
TEST_F(PickerTest, AScrollDrawsOnlyTheCellsComingIntoView) {
    constexpr int kPhotos = 60;
    for (int i = 0; i < kPhotos; ++i)
        testkit::writePhoto(
            root() / ("grid" + std::to_string(i) + ".jpg"),
            {24 + i % 5, 18 + i % 3, std::nullopt, testkit::year(2030).addingTimeInterval(i * 60.0)});
    start();
    // Every thumbnail of the scrolled range cached first, as after a first pass: each cell on the screen
    // has its final picture (one still on its way is cancelled as its cell leaves, and never cached).
    constexpr double kStep = 24; // 72 device pixels at scale 3
    constexpr double kRange = 900;
    const double left = grid().contentOffset().x;
    const auto loaded = [&] {
        const auto cells = grid().visibleCells();
        return std::all_of(cells.begin(), cells.end(), [](auto* shown) {
            auto* c = dynamic_cast<PhotoPickerViewCell*>(shown);
            return !c || !c->localIdentifier || (c->imageView->image() != nullptr && !c->pictureRequest);
        });
    };
    for (double y = 0; y <= kRange; y += kStep) {
        grid().setContentOffset({left, y});
        runTurns(1);
        ASSERT_TRUE(runUntil(loaded));
    }
    grid().setContentOffset({left, 0});
    runTurns(2);
    ASSERT_TRUE(runUntil(loaded));
    snapshot();

    const auto shownItems = [&] {
        std::vector<ui::IndexPath> items = grid().indexPathsForVisibleItems();
        std::sort(items.begin(), items.end());
        return items;
    };
    int entered = 0;
    int kept = 0;
    for (double y = kStep; y <= kRange; y += kStep) {
        SCOPED_TRACE(y);
        const auto before = shownItems();
        grid().setContentOffset({left, y});
        runTurns(1);
        snapshot();
        const auto after = shownItems();
        std::vector<ui::IndexPath> coming;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(coming));
        const auto& drawn = window().lastRenderStats();
        // The scroll handle beside the grid shows only while a finger drags the grid: moved by code, it
        // stays hidden and no frame draws its icon.
        constexpr int kHandleImages = 0;
        EXPECT_EQ(drawn.contentsDrawn, int(coming.size()) + kHandleImages);
        EXPECT_EQ(drawn.layersRasterized, int(coming.size()));
        entered += int(coming.size());
        kept += int(after.size() - coming.size());
        const std::vector<std::uint8_t> partial(window().frameBuffer().begin(), window().frameBuffer().end());
        window().setNeedsFullRedraw();
        snapshot();
        EXPECT_TRUE(std::equal(partial.begin(), partial.end(), window().frameBuffer().begin(),
                               window().frameBuffer().end()))
            << "a scrolled frame differs from the grid drawn whole";
    }
    // The scroll went past whole rows, and most cells stayed from frame to frame.
    EXPECT_GT(entered, 8);
    EXPECT_GT(kept, 10 * entered);
}

// A cell's picture request lasts while its picture may still come: scrolled off the screen (or given
// another photo), the cell cancels it, so no sharper picture is decoded for a cell nobody sees.
TEST_F(PickerTest, ACellLeavingTheScreenCancelsItsPictureRequest) {
    constexpr int kPhotos = 60;
    for (int i = 0; i < kPhotos; ++i)
        testkit::writePhoto(root() / ("grid" + std::to_string(i) + ".jpg"),
                            {24, 18, std::nullopt, testkit::year(2030).addingTimeInterval(i * 60.0)});
    makePicker();
    const auto recording = std::make_shared<media::FakeImageManager>();
    recording->holdAnswers();
    media::ImageManager::setDefaultManager(recording);
    show();
    const auto requestsOfShownCells = [&] {
        std::vector<std::int32_t> requests;
        for (auto* shown : grid().visibleCells())
            if (auto* c = dynamic_cast<PhotoPickerViewCell*>(shown); c && c->pictureRequest)
                requests.push_back(*c->pictureRequest);
        std::sort(requests.begin(), requests.end());
        return requests;
    };
    const auto atTop = requestsOfShownCells();
    ASSERT_GT(atTop.size(), 6u);

    const double left = grid().contentOffset().x;
    grid().setContentOffset({left, grid().contentSize().height - grid().bounds().height()});
    runTurns(2);
    const auto atBottom = requestsOfShownCells();
    ASSERT_FALSE(atBottom.empty());
    auto cancelled = recording->cancelled();
    std::sort(cancelled.begin(), cancelled.end());
    for (const auto request : atTop)
        EXPECT_TRUE(std::binary_search(cancelled.begin(), cancelled.end(), request))
            << "request " << request << " of a cell scrolled away";
    for (const auto request : atBottom)
        EXPECT_FALSE(std::binary_search(cancelled.begin(), cancelled.end(), request))
            << "request " << request << " of a cell on the screen";
}

TEST_F(PickerTest, APhotoWrittenWhileOpenAppearsFirst) {
    start();
    const int newest = 1 + int(picker->builtInImages().size());
    const int before = itemCount();
    testkit::writePhoto(root() / "fresh.jpg", {32, 32, std::nullopt, testkit::year(2035)});
    ASSERT_TRUE(runUntil([&] { return itemCount() == before + 1; }));
    runTurns(2);
    ASSERT_NE(cell(newest), nullptr);
    ASSERT_TRUE(cell(newest)->localIdentifier);
    EXPECT_EQ(library->fileForAsset(*cell(newest)->localIdentifier), root() / "fresh.jpg");
}

// The top edge of a view as it is drawn now (its anchor is the centre).
double shownTop(const ui::View& view) {
    const auto state = view.layer()->presentation();
    return state.position.y - state.bounds.size.height / 2;
}

TEST_F(PickerTest, TheAlbumListSlidesInAndChoosingAnAlbumShowsItsPhotos) {
    start();
    ASSERT_TRUE(runUntil([&] { return picker->albumView()->dataArray.size() >= 2; }));
    auto& list = picker->albumView();
    EXPECT_EQ(list->superview(), nullptr);

    tap(*picker->albumButton);
    ASSERT_EQ(list->superview(), picker->view().get());
    const double safeTop = picker->view()->safeAreaInsets().top;
    const double height = list->frame().size.height;
    EXPECT_DOUBLE_EQ(height, picker->view()->bounds().size.height - safeTop -
                                 picker->view()->safeAreaInsets().bottom - 44 - 50);
    advance(0.125);
    EXPECT_LT(shownTop(*list), safeTop + 44);
    advance(0.2);
    EXPECT_DOUBLE_EQ(list->frame().minY(), safeTop + 44);
    EXPECT_DOUBLE_EQ(shownTop(*list), safeTop + 44);
    settle();

    // Row 1 is album "A".
    auto* row = list->tableView()->cellForRow(ui::IndexPath::forRow(1, 0));
    ASSERT_NE(row, nullptr);
    tap(*row);
    ASSERT_TRUE(runUntil([&] { return picker->allPhotos() && picker->allPhotos()->count() == 2; }));
    settle();
    EXPECT_EQ(list->superview(), nullptr);
    EXPECT_EQ(itemCount(), 3);
    EXPECT_TRUE(picker->builtInImages().empty());
    EXPECT_EQ(picker->albumButton->currentTitle(), "A");
}

// Keeps every request until the test answers it, in any order.
class HeldImageManager final : public media::ImageManager {
public:
    struct Held {
        std::string assetIdentifier;
        gfx::Size targetSize;
        media::ImageContentMode contentMode;
        ResultHandler handler;
    };
    std::vector<Held> held;

    media::ImageRequestID requestImage(const media::PhotoAsset& asset, gfx::Size targetSize,
                                       media::ImageContentMode contentMode, const media::ImageRequestOptions&,
                                       ResultHandler handler) override {
        held.push_back({asset.localIdentifier, targetSize, contentMode, std::move(handler)});
        return media::ImageRequestID(held.size());
    }
    void cancelImageRequest(media::ImageRequestID) override {}
};

TEST_F(PickerTest, AlbumCellsAskForSmallCoversAndIgnoreLateOnes) {
    start();
    auto covers = std::make_shared<HeldImageManager>();
    media::ImageManager::setDefaultManager(covers);
    ASSERT_TRUE(runUntil([&] { return picker->albumView()->dataArray.size() >= 2; }));
    auto& list = picker->albumView();
    list->setFrame({0, 0, 390, 600});
    auto albums = list->dataArray;
    // Both albums' newest photo is the same; give the first another cover to tell them apart.
    Album all = albums[0];
    all.coverAssetID = picker->allPhotos()->object(0).localIdentifier;
    const Album a = albums[1];
    auto coverAll =
        gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 2, 2, std::vector<std::uint8_t>(16, 10), true);
    auto coverA =
        gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 2, 2, std::vector<std::uint8_t>(16, 20), true);

    // One row shows "All Photos", then album A; A's cover comes first, the late one after it.
    list->dataArray = {all};
    list->tableView()->reloadData();
    list->layoutIfNeeded();
    auto* first = list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0));
    list->dataArray = {a};
    list->tableView()->reloadData();
    list->layoutIfNeeded();
    auto* row = dynamic_cast<PhotoAlbumCell*>(list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row, first); // the same cell, reused
    ASSERT_EQ(covers->held.size(), 2u);
    EXPECT_EQ(covers->held[0].assetIdentifier, *all.coverAssetID);
    EXPECT_EQ(covers->held[1].assetIdentifier, *a.coverAssetID);
    for (const auto& request : covers->held) {
        EXPECT_EQ(request.targetSize, (gfx::Size{64, 64}));
        EXPECT_EQ(request.contentMode, media::ImageContentMode::AspectFill);
    }
    covers->held[1].handler(coverA, {});
    covers->held[0].handler(coverAll, {});
    EXPECT_EQ(row->coverImageView.lock()->image(), nullptr); // set on the main queue, next turn
    runTurns(2);
    EXPECT_EQ(row->coverImageView.lock()->image(), coverA);
    EXPECT_EQ(row->nameLabel.lock()->text(), "A");
    EXPECT_EQ(row->countLabel.lock()->text(), "2");

    // A cover that is gone: no cover, name and count kept.
    Album gone = a;
    gone.coverAssetID = "0-0";
    list->dataArray = {gone};
    list->tableView()->reloadData();
    list->layoutIfNeeded();
    runTurns(2);
    row = dynamic_cast<PhotoAlbumCell*>(list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(covers->held.size(), 2u);
    EXPECT_EQ(row->coverImageView.lock()->image(), nullptr);
    EXPECT_EQ(row->nameLabel.lock()->text(), "A");
    EXPECT_EQ(row->countLabel.lock()->text(), "2");
}

} // namespace
} // namespace photos::testing
