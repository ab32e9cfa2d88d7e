/*
 * Requests photos from a folder-backed image manager and checks what each request delivers: how
 * many pictures, in what order, at what size and on which thread. Real photos are encoded once for
 * a suite into a temporary folder; each test then builds its own library and manager, so no
 * picture is cached at its start. The handlers append to a Deliveries object, and a picture that
 * isn't cached yet arrives only while the test runs the main run loop. Checks that nothing more
 * came therefore drain that loop first. The last test puts the same kinds of request to a scripted
 * fake, with no files involved.
 */
#include <testkit/HeifFiles.h>
#include <testkit/Patience.h>
#include <testkit/PhotoFolder.h>

#include <media/FakeImageManager.h>
#include <media/FolderImageManager.h>
#include <media/PhotoLibrary.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>

using namespace media;
using testkit::photoBytes;
using testkit::writePhoto;
using testkit::year;
namespace fs = std::filesystem;

namespace {

constexpr double kTimeout = testkit::kPatienceSeconds;

// One call of a result handler. The image is null when the request failed, and info.error is then
// set.
struct Delivery {
    std::shared_ptr<const gfx::Image> image;
    ImageResultInfo info;
    bool onMainThread{false};
};

// Records what a request delivers (on the main thread, where the deliveries must come).
struct Deliveries {
    // Kept in order of arrival, so the last element is the newest delivery.
    std::vector<Delivery> received;

    // The handler holds a pointer to this object, which must therefore stay where it is, and
    // alive, for as long as a delivery can still come.
    ImageManager::ResultHandler handler() {
        return [this](std::shared_ptr<const gfx::Image> image, const ImageResultInfo& info) {
            received.push_back({std::move(image), info, core::RunLoop::isMainThread()});
        };
    }
    // Looks at the newest delivery only. A failure that isn't marked degraded ends the wait too,
    // so a true result doesn't promise an image and the tests check for one separately.
    bool waitForFinal() {
        return core::RunLoop::main().runUntil(
            [&] { return !received.empty() && !received.back().info.degraded; }, kTimeout);
    }
};

// Pairs Opportunistic with fast resizing and every other mode with exact resizing, so a test picks
// both by naming the delivery mode.
ImageRequestOptions options(ImageRequestOptions::DeliveryMode mode) {
    ImageRequestOptions result;
    result.deliveryMode = mode;
    result.resizeMode = mode == ImageRequestOptions::DeliveryMode::Opportunistic
                            ? ImageRequestOptions::ResizeMode::Fast
                            : ImageRequestOptions::ResizeMode::Exact;
    result.networkAccessAllowed = true;
    return result;
}

const auto kOpportunistic = ImageRequestOptions::DeliveryMode::Opportunistic;
const auto kHighQuality = ImageRequestOptions::DeliveryMode::HighQualityFormat;

// The photos are made once: encoding the large one is the slow part.
class ImageManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new testkit::TemporaryFolder;
        writePhoto(*s_folder / "big.jpg", {4000, 3000, year(2001), std::nullopt});
        writePhoto(*s_folder / "small.jpg", {1000, 800, year(2002), std::nullopt});
        // Stored 400 wide and 200 high, but expected back upright, as 200 × 400.
        writePhoto(*s_folder / "sideways.jpg", {400, 200, year(2003), std::nullopt, 6});
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override {
        // Each test gets its own copy (one of them deletes a photo) and a manager with a cold cache.
        fs::copy(s_folder->path(), folder.path(), fs::copy_options::recursive);
        // Created after the copy, so that the photos are in the folder when the library is asked
        // for them.
        library = PhotoLibrary::create(folder.path());
        for (const auto& asset :
             library->fetchAssets(FetchOptions{MediaType::Image, FetchOptions::Sort::None}))
            assets.push_back(asset);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use
        // assets[0] to assets[2] without checking the size again.
        ASSERT_EQ(assets.size(), 3u);
        manager = std::make_unique<FolderImageManager>(library);
    }

    static testkit::TemporaryFolder* s_folder;
    // Members are destroyed in reverse order: the manager goes first, then the library, and the
    // folder they read from last.
    testkit::TemporaryFolder folder;
    std::shared_ptr<PhotoLibrary> library;
    std::vector<PhotoAsset> assets; // big, small, sideways
    std::unique_ptr<FolderImageManager> manager;
};

testkit::TemporaryFolder* ImageManagerTest::s_folder = nullptr;

// Makes the same request twice. The first is a miss and is answered through the run loop, the
// second is a hit and is answered inside the call.
TEST_F(ImageManagerTest, AThumbnailComesDegradedThenFinalThenFromTheCacheAtOnce) {
    Deliveries first;
    const gfx::Size target{300, 300};
    manager->requestImage(assets[0], target, ImageContentMode::AspectFill, options(kOpportunistic),
                          first.handler());
    EXPECT_TRUE(first.received.empty()); // nothing inline on a miss
    ASSERT_TRUE(first.waitForFinal());
    ASSERT_EQ(first.received.size(), 2u);
    // These references stay valid because the second request records into a Deliveries of its own;
    // another element in this vector could move the ones they point to.
    const auto& degraded = first.received[0];
    const auto& final = first.received[1];
    ASSERT_TRUE(degraded.image && final.image);
    EXPECT_TRUE(degraded.info.degraded);
    EXPECT_FALSE(final.info.degraded);
    EXPECT_TRUE(degraded.onMainThread && final.onMainThread);
    // Aspect fill: the short side reaches the target.
    EXPECT_EQ(final.image->pixelWidth(), 400);
    // The 4000 × 3000 photo is scaled by 300 / 3000 = 0.1 to bring its short side to 300, which
    // makes the long side 400.
    EXPECT_EQ(final.image->pixelHeight(), 300);
    // At most about a quarter of the final size a side, with one pixel for rounding: 101 × 76
    // here.
    EXPECT_LE(degraded.image->pixelWidth(), final.image->pixelWidth() / 4 + 1);
    EXPECT_LE(degraded.image->pixelHeight(), final.image->pixelHeight() / 4 + 1);
    // Decoded at a DCT scale: no full-size buffer was ever made.
    EXPECT_LT(manager->peakDecodedPixelCount(), std::uint64_t(4000) * 3000 / 16);

    Deliveries again;
    manager->requestImage(assets[0], target, ImageContentMode::AspectFill, options(kOpportunistic),
                          again.handler());
    ASSERT_EQ(again.received.size(), 1u); // at once, before requestImage returned
    // Compares pointers: the cache must hand back the very same image object, not an equal one.
    EXPECT_EQ(again.received[0].image, final.image);
    EXPECT_FALSE(again.received[0].info.degraded);
    // Lets a delivery that was queued by mistake arrive before the count is checked again.
    core::RunLoop::main().drainMain();
    EXPECT_EQ(again.received.size(), 1u);
    EXPECT_GT(manager->cachedBytes(), 0u);
}

TEST_F(ImageManagerTest, FullImagesFitTheTargetAndAreNeverEnlargedOrSideways) {
    struct Case {
        std::size_t asset;
        gfx::Size expected;
    };
    // The first photo is scaled by 2048 / 4000 = 0.512 to 2048 × 1536. The other two already fit
    // the target, so they keep their own size, the third with its sides swapped by the turn.
    const Case cases[] = {{0, {2048, 1536}}, {1, {1000, 800}}, {2, {200, 400}}};
    for (const auto& c : cases) {
        Deliveries deliveries;
        manager->requestImage(assets[c.asset], {2048, 2048}, ImageContentMode::AspectFit,
                              options(kHighQuality), deliveries.handler());
        ASSERT_TRUE(deliveries.waitForFinal()) << c.asset;
        // A high-quality request delivers once, with no degraded picture before it.
        ASSERT_EQ(deliveries.received.size(), 1u);
        ASSERT_TRUE(deliveries.received[0].image);
        EXPECT_EQ(deliveries.received[0].image->pixelWidth(), int(c.expected.width)) << c.asset;
        EXPECT_EQ(deliveries.received[0].image->pixelHeight(), int(c.expected.height)) << c.asset;
    }
    // The sideways-stored photo is upright in thumbnails too: the stored left (red) half is on top.
    Deliveries thumbnail;
    manager->requestImage(assets[2], {100, 100}, ImageContentMode::AspectFill, options(kOpportunistic),
                          thumbnail.handler());
    ASSERT_TRUE(thumbnail.waitForFinal());
    // The degraded picture is checked as well as the final one, since either would show a missed
    // turn.
    for (const auto& delivery : thumbnail.received) {
        ASSERT_TRUE(delivery.image);
        EXPECT_LT(delivery.image->pixelWidth(), delivery.image->pixelHeight());
        auto rgba = delivery.image->converted(gfx::Image::Format::RGBA8);
        // The samples lie on the middle column, a fifth and four fifths of the way down, well away
        // from the edge between the two colours. In a 100 × 200 picture that is x = 50 at rows 40
        // and 160. With four bytes a pixel, x * 4 is the red byte and x * 4 + 2 the blue one.
        const int x = rgba->pixelWidth() / 2;
        EXPECT_GT(rgba->row(rgba->pixelHeight() / 5)[x * 4], 150);
        EXPECT_GT(rgba->row(rgba->pixelHeight() * 4 / 5)[x * 4 + 2], 150);
    }
}

TEST_F(ImageManagerTest, CancelledRequestsDeliverNothingAndMissingPhotosSayWhy) {
    Deliveries cancelled;
    const auto first = manager->requestImage(assets[0], {500, 500}, ImageContentMode::AspectFit,
                                             options(kOpportunistic), cancelled.handler());
    // Cancelled before the main loop has run again, so no delivery can have slipped through
    // earlier.
    manager->cancelImageRequest(first);

    // Removed after the library listed it: the asset is still known, and the failure only shows
    // when the manager goes to read the file.
    fs::remove(folder / "small.jpg");
    Deliveries missing;
    const auto second = manager->requestImage(assets[1], {500, 500}, ImageContentMode::AspectFit,
                                              options(kOpportunistic), missing.handler());
    // Request ids grow, so a later request never shares the id of the cancelled one.
    EXPECT_GT(second, first);
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !missing.received.empty(); }, kTimeout));
    // The later request also outlasts whatever the cancelled one had in flight.
    Deliveries later;
    manager->requestImage(assets[0], {500, 500}, ImageContentMode::AspectFit, options(kHighQuality),
                          later.handler());
    ASSERT_TRUE(later.waitForFinal());
    core::RunLoop::main().drainMain();
    EXPECT_TRUE(cancelled.received.empty());
    ASSERT_EQ(missing.received.size(), 1u);
    EXPECT_FALSE(missing.received[0].image);
    ASSERT_TRUE(missing.received[0].info.error);
    // A file missing from the folder is reported as an error, not as a photo waiting in the cloud.
    EXPECT_FALSE(missing.received[0].info.inCloud);
}

// A HEIC photo as a phone writes it: 2400 × 1800 with a 320 × 240 thumbnail, which serves a 400-pixel
// tile at its own size (it has more than half the tile's side), shown scaled up.
class ScaledUpThumbnailTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new testkit::TemporaryFolder;
        std::vector<std::uint8_t> pixels(std::size_t(2400) * 1800 * 4);
        // Red rises from left to right, green from top to bottom, and blue switches on and off
        // every 8 columns. The pixel at column 1200, row 900 gets red 127, green 127 and, as 1200
        // / 8 = 150 is even, blue 0.
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            const std::size_t x = (i / 4) % 2400;
            pixels[i] = std::uint8_t(x * 255 / 2400);
            pixels[i + 1] = std::uint8_t((i / 4 / 2400) * 255 / 1800);
            pixels[i + 2] = std::uint8_t((x / 8) % 2 * 255);
            pixels[i + 3] = 255;
        }
        const auto picture = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 2400, 1800, std::move(pixels));
        const auto coded = testkit::heif::encoded(*picture, {false, 320});
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a library reads the folder.
        std::ofstream(*s_folder / "IMG_0001.HEIC", std::ios::binary)
            .write(reinterpret_cast<const char*>(coded.data()), std::streamsize(coded.size()));
        writePhoto(*s_folder / "a.jpg", {1000, 800, year(2002), std::nullopt});
        writePhoto(*s_folder / "b.jpg", {800, 1000, year(2003), std::nullopt});
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override {
        // Reads the suite's folder directly, without a copy, which holds only while no test of
        // this fixture changes a file.
        library = PhotoLibrary::create(s_folder->path());
        // Only the HEIC is 2400 pixels wide, so the width sorts the photos. No check depends on
        // which JPEG comes first.
        for (const auto& asset :
             library->fetchAssets(FetchOptions{MediaType::Image, FetchOptions::Sort::None}))
            (asset.pixelWidth == 2400 ? heic : jpegs).push_back(asset);
        ASSERT_EQ(heic.size(), 1u) << "heif-enc made no photo";
        ASSERT_EQ(jpegs.size(), 2u);
        // One worker: what waits behind what is then the order the answers come in.
        manager = std::make_unique<FolderImageManager>(library, FolderImageManager::Options{1, 64u << 20});
    }

    static testkit::TemporaryFolder* s_folder;
    std::shared_ptr<PhotoLibrary> library;
    std::unique_ptr<FolderImageManager> manager;
    std::vector<PhotoAsset> heic;
    std::vector<PhotoAsset> jpegs;
};

testkit::TemporaryFolder* ScaledUpThumbnailTest::s_folder = nullptr;

// The thumbnail's short side, 240, is under the 400 needed to fill the tile but over half of it,
// 200.
const gfx::Size kTile{400, 400};

// The thumbnail comes degraded, then the sharper picture from the main one, at the tile's size, but only
// once no other request waits; the cache then answers with the sharper one at once.
TEST_F(ScaledUpThumbnailTest, TheSharperPictureComesLastThenFromTheCache) {
    std::vector<std::string> finals;
    Deliveries fromHeic;
    // Wraps a handler so that final deliveries of several requests land in one list. Each
    // Deliveries knows only its own order; this list shows the order between them. The name is
    // captured by value because the handler outlives this call.
    const auto note = [&](std::string name, Deliveries& into) {
        return [&finals, &into, name](std::shared_ptr<const gfx::Image> image, const ImageResultInfo& info) {
            if (!info.degraded)
                finals.push_back(name);
            into.handler()(std::move(image), info);
        };
    };
    Deliveries fromA, fromB;
    // Asked first, served last of the three (the newest request first): both wait in the queue while the
    // HEIC's thumbnail is decoded.
    manager->requestImage(jpegs[0], kTile, ImageContentMode::AspectFill, options(kOpportunistic),
                          note("a", fromA));
    manager->requestImage(jpegs[1], kTile, ImageContentMode::AspectFill, options(kOpportunistic),
                          note("b", fromB));
    manager->requestImage(heic[0], kTile, ImageContentMode::AspectFill, options(kOpportunistic),
                          note("heic", fromHeic));
    ASSERT_TRUE(fromHeic.waitForFinal());
    ASSERT_TRUE(fromA.waitForFinal() && fromB.waitForFinal());
    // One final for each request: the thumbnail must come marked degraded, or the HEIC would be
    // counted twice.
    EXPECT_EQ(finals.size(), 3u);
    EXPECT_EQ(finals.back(), "heic") << "the sharper picture waited behind the other requests";

    ASSERT_GE(fromHeic.received.size(), 2u);
    // Found by its width, not its position, since a smaller degraded picture may come before it.
    const auto thumbnail = std::find_if(fromHeic.received.begin(), fromHeic.received.end(),
                                        [](auto& d) { return d.image && d.image->pixelWidth() == 320; });
    ASSERT_NE(thumbnail, fromHeic.received.end()) << "the thumbnail was shown first";
    EXPECT_TRUE(thumbnail->info.degraded);
    const auto& sharper = fromHeic.received.back();
    ASSERT_TRUE(sharper.image);
    EXPECT_FALSE(sharper.info.degraded);
    // Filling the tile scales by 400 / 1800, so the width is 2400 × 400 / 1800 = 533.3, cut to
    // 533.
    EXPECT_EQ(sharper.image->pixelWidth(), 533);
    EXPECT_EQ(sharper.image->pixelHeight(), 400);
    // A JPEG's own picture is never thought a thumbnail: degraded once, then final.
    EXPECT_EQ(fromA.received.size(), 2u);

    Deliveries again;
    manager->requestImage(heic[0], kTile, ImageContentMode::AspectFill, options(kOpportunistic),
                          again.handler());
    // Checked without running the loop, so the answer must have come inside requestImage.
    ASSERT_EQ(again.received.size(), 1u);
    EXPECT_EQ(again.received[0].image, sharper.image);
    EXPECT_FALSE(again.received[0].info.degraded);
}

// Cancelled once the thumbnail is shown (the cell left the screen), the request delivers nothing more.
TEST_F(ScaledUpThumbnailTest, ACancelledRequestGetsNoSharperPicture) {
    Deliveries fromHeic;
    const auto id = manager->requestImage(heic[0], kTile, ImageContentMode::AspectFill,
                                          options(kOpportunistic), fromHeic.handler());
    ASSERT_TRUE(core::RunLoop::main().runUntil(
        [&] {
            return std::any_of(fromHeic.received.begin(), fromHeic.received.end(),
                               [](auto& d) { return d.image && d.image->pixelWidth() == 320; });
        },
        kTimeout));
    manager->cancelImageRequest(id);
    // Counted right after the cancel, with no run of the loop between, so whatever comes later
    // shows as a difference.
    const std::size_t shown = fromHeic.received.size();
    // One worker: the later request is answered after whatever the cancelled one still had in flight.
    Deliveries later;
    manager->requestImage(jpegs[0], kTile, ImageContentMode::AspectFill, options(kHighQuality),
                          later.handler());
    ASSERT_TRUE(later.waitForFinal());
    core::RunLoop::main().drainMain();
    EXPECT_EQ(fromHeic.received.size(), shown);
    EXPECT_TRUE(fromHeic.received.back().info.degraded);
}

// The fake needs no wait with a timeout: one drain of the main queue brings its answers. An
// opportunistic request for a known photo gets a degraded delivery and then the scripted image
// itself, and an unknown identifier gets an error.
TEST(FakeImageManagerTest, AnswersScriptedImagesOnTheMainQueueAndRecordsRequests) {
    auto fake = std::make_shared<FakeImageManager>();
    auto image =
        gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 2, 2, std::vector<std::uint8_t>(16, 255), true);
    fake->setImage("known", image);
    PhotoAsset knownAsset, unknownAsset;
    knownAsset.localIdentifier = "known";
    unknownAsset.localIdentifier = "unknown";
    Deliveries known, unknown, cancelled;
    fake->requestImage(knownAsset, {10, 10}, ImageContentMode::AspectFill, options(kOpportunistic),
                       known.handler());
    fake->requestImage(unknownAsset, {10, 10}, ImageContentMode::AspectFit, options(kHighQuality),
                       unknown.handler());
    auto id = fake->requestImage(knownAsset, {10, 10}, ImageContentMode::AspectFit, options(kHighQuality),
                                 cancelled.handler());
    fake->cancelImageRequest(id);
    core::RunLoop::main().drainMain();
    ASSERT_EQ(known.received.size(), 2u);
    EXPECT_TRUE(known.received[0].info.degraded);
    EXPECT_EQ(known.received[1].image, image);
    ASSERT_EQ(unknown.received.size(), 1u);
    EXPECT_TRUE(unknown.received[0].info.error);
    EXPECT_TRUE(cancelled.received.empty());
    // The cancelled request stays in the record, so all three are listed, in call order.
    ASSERT_EQ(fake->requests().size(), 3u);
    EXPECT_EQ(fake->requests()[1].assetIdentifier, "unknown");
    EXPECT_EQ(fake->cancelled(), std::vector<ImageRequestID>{id});
}

} // namespace
