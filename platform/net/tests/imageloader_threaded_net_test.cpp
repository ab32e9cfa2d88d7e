/*
 * Loads pictures from a loopback server and checks where each result came from, whether it was
 * delivered inside the call, and how many requests it cost. The handler looks names up in a table,
 * counts each request and holds names that begin with "held" at a gate, which lets a test act
 * while a download is under way. Completions for downloads come through the main queue, so the
 * load helper pumps it until the result is there. A second loader over the same folder has an
 * empty memory cache and plays the part of a restarted program.
 */
#include <net/HttpClient.h>
#include <net/ImageLoader.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

using net::HttpError;
using net::ImageLoader;
using CacheType = ImageLoader::CacheType;

// Byte i is seed + 13 * i, wrapped to 8 bits, so a shifted or swapped pixel shows: seed 1 begins
// 1, 14, 27 and then the alpha, which is overwritten.
std::shared_ptr<gfx::Image> makeImage(int width, int height, std::uint8_t seed) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(seed + i * 13);
    // With full alpha, straight and premultiplied colours are equal, so the bytes can be compared
    // after a trip through PNG.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels);
}

std::string png(const gfx::Image& image) {
    auto bytes = gfx::ImageEncoder::png(image);
    return std::string(bytes->begin(), bytes->end());
}

bool samePixels(const std::shared_ptr<gfx::Image>& a, const std::shared_ptr<gfx::Image>& b) {
    // Two null pictures do not count as the same, so a missing result cannot match a missing
    // expectation.
    if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight())
        return false;
    // Both sides go to one format first, as a decoded picture may be laid out differently from the
    // one made here.
    auto left = a->converted(gfx::Image::Format::RGBA8);
    auto right = b->converted(gfx::Image::Format::RGBA8);
    return std::equal(left->pixels().begin(), left->pixels().end(), right->pixels().begin(),
                      right->pixels().end());
}

// Something that shows an image, as an image view does.
struct FakeView {
    std::vector<std::shared_ptr<gfx::Image>> shown;
};

class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& http = server.server();
        // The route is matched against the decoded path without its query, so a.png?mirror=1 and
        // a.png?mirror=2 both count as a.png.
        http.Get(R"(/images/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::string name = request.matches[1];
            {
                // Counted before the gate, and with the lock given back before waiting; a held
                // request would otherwise block hitCount and the other handlers.
                std::lock_guard lock(mutex);
                ++hits[name];
            }
            if (name.starts_with("held"))
                gate.wait();
            std::lock_guard lock(mutex);
            auto found = files.find(name);
            if (found == files.end()) {
                response.status = 404;
                response.set_content("not found", "text/plain");
                return;
            }
            // The same type is sent for the text and SVG entries, so the label does not tell the
            // loader what the bytes are.
            response.set_content(found->second, "image/png");
        });
        server.start();
        std::lock_guard lock(mutex);
        for (const auto& [name, image] : images)
            files[name] = png(*image);
        // Answered with 200, so the failure comes from decoding and not from the status.
        files["text.png"] = "this is not an image";
        files["big.svg"] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000" height="2000">)"
                           R"(<rect x="100" y="100" width="1800" height="900" fill="#2255aa"/></svg>)";
    }
    void TearDown() override {
        // Opened first: a handler still held at the gate would keep its request active and the
        // wait below would run to its limit.
        gate.open();
        core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20);
        core::RunLoop::main().drainMain();
    }

    // Each call gives an empty memory cache over the one folder; the client is borrowed and
    // outlives the loaders, which are locals of the tests.
    std::unique_ptr<ImageLoader> makeLoader() {
        ImageLoader::Configuration configuration;
        configuration.diskCacheFolder = cacheFolder / "Images";
        return std::make_unique<ImageLoader>(configuration, client);
    }

    int hitCount(const std::string& name) {
        std::lock_guard lock(mutex);
        return hits[name];
    }

    // Loads and pumps the main queue until the completion ran; notes whether it ran inside the call.
    ImageLoader::Result load(ImageLoader& loader, const std::string& url, bool* synchronous = nullptr,
                             const ImageLoader::LoadOptions& options = ImageLoader::LoadOptions{}) {
        std::optional<ImageLoader::Result> result;
        bool onMain = false;
        loader.load(url, options, [&](const ImageLoader::Result& r) {
            onMain = core::RunLoop::isMainThread();
            result = r;
        });
        // Looked at before the queue is pumped, so a value here means the completion ran inside
        // the load call.
        if (synchronous)
            *synchronous = result.has_value();
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return result.has_value(); }, 20));
        EXPECT_TRUE(onMain);
        // After a timeout the caller gets an empty result, and the expectation above has already
        // recorded the failure.
        return result.value_or(ImageLoader::Result{});
    }

    // What the handlers touch is declared before the server, so it outlives the server's threads.
    std::mutex mutex;
    std::map<std::string, std::string> files;
    std::map<std::string, int> hits;
    testkit::Gate gate;
    testkit::LoopbackServer server;
    net::HttpClient client;
    testkit::TemporaryFolder cacheFolder;
    std::map<std::string, std::shared_ptr<gfx::Image>> images{{"a.png", makeImage(8, 6, 1)},
                                                              {"b.png", makeImage(5, 9, 2)},
                                                              {"a b ü.png", makeImage(4, 4, 3)},
                                                              {"held.png", makeImage(3, 3, 4)}};
};

TEST_F(ImageLoaderTest, SecondLoadComesFromMemory) {
    auto loader = makeLoader();
    // Starts at the opposite of what is expected, so the helper must have written it.
    bool synchronous = true;
    auto first = load(*loader, server.url("/images/a.png"), &synchronous);
    EXPECT_FALSE(synchronous);
    ASSERT_FALSE(first.error);
    EXPECT_EQ(first.cacheType, CacheType::None);
    EXPECT_TRUE(samePixels(first.image, images["a.png"]));

    auto second = load(*loader, server.url("/images/a.png"), &synchronous);
    EXPECT_TRUE(synchronous);
    EXPECT_EQ(second.cacheType, CacheType::Memory);
    // Pointer equality: the memory cache hands back the same object, not a second decode.
    EXPECT_EQ(second.image, first.image);
    EXPECT_EQ(hitCount("a.png"), 1);
}

TEST_F(ImageLoaderTest, AFreshProcessReadsTheDiskCache) {
    {
        auto loader = makeLoader();
        ASSERT_FALSE(load(*loader, server.url("/images/b.png")).error);
        // Without this the loader might go before its file is written, and the next one would find
        // nothing.
        loader->diskCache().waitForPendingWrites();
    }
    {
        std::lock_guard lock(mutex);
        // With the file gone from the server a download could end only in a 404, so a picture must
        // come from the disk.
        files.erase("b.png");
    }
    auto relaunched = makeLoader();
    EXPECT_EQ(relaunched->memoryCache().count(), 0u);
    bool synchronous = false;
    auto result = load(*relaunched, server.url("/images/b.png"), &synchronous);
    EXPECT_TRUE(synchronous);
    EXPECT_EQ(result.cacheType, CacheType::Disk);
    EXPECT_TRUE(samePixels(result.image, images["b.png"]));
    EXPECT_EQ(hitCount("b.png"), 1);
    EXPECT_EQ(load(*relaunched, server.url("/images/b.png")).cacheType, CacheType::Memory);
}

TEST_F(ImageLoaderTest, FailuresCompleteOnMainAndAreNotCached) {
    auto loader = makeLoader();
    struct Case {
        std::string name;
        HttpError::Code code;
    };
    for (const auto& item :
         {Case{"missing.png", HttpError::Code::HttpStatus}, Case{"text.png", HttpError::Code::BadContent}}) {
        SCOPED_TRACE(item.name);
        // The second attempt must reach the server again, so the count equals the attempt number;
        // a remembered failure would leave it at 1.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            auto result = load(*loader, server.url("/images/" + item.name));
            EXPECT_FALSE(result.image);
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->code, item.code);
            EXPECT_EQ(hitCount(item.name), attempt);
        }
        // A write still pending would make the check below pass too early.
        loader->diskCache().waitForPendingWrites();
        EXPECT_FALSE(loader->diskCache().contains(server.url("/images/" + item.name)));
    }
}

TEST_F(ImageLoaderTest, AnImageBeyondThePixelLimitSaysItIsTooLarge) {
    ImageLoader::Configuration configuration;
    configuration.diskCacheFolder = cacheFolder / "Images";
    // a.png is 8 x 6, so 48 pixels against a limit of 10. The error code is the same as for
    // undecodable bytes; the message tells them apart.
    configuration.maxPixelCount = 10;
    ImageLoader loader(configuration, client);
    auto result = load(loader, server.url("/images/a.png"));
    EXPECT_FALSE(result.image);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, HttpError::Code::BadContent);
    EXPECT_NE(result.error->message.find("too large"), std::string::npos) << result.error->message;
}

TEST_F(ImageLoaderTest, UnsafeAddressesArePercentEncodedAndUnusableOnesRefused) {
    auto loader = makeLoader();
    auto spaced = load(*loader, server.url("/images/a b ü.png"));
    ASSERT_FALSE(spaced.error);
    EXPECT_TRUE(samePixels(spaced.image, images["a b ü.png"]));
    // A space becomes %20 and ü its two UTF-8 bytes, %C3%BC; the server decodes them back to the
    // name in the table.
    EXPECT_EQ(spaced.url, server.url("/images/a%20b%20%C3%BC.png"));

    // Empty, not an address, and two schemes other than HTTP: each is told its failure inside the
    // call, without the main queue.
    for (std::string bad : {"", "not a url", "ftp://127.0.0.1/a.png", "file:///etc/passwd"}) {
        SCOPED_TRACE(bad);
        bool synchronous = false;
        auto result = load(*loader, bad, &synchronous);
        EXPECT_TRUE(synchronous);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, HttpError::Code::InvalidRequest);
    }
}

TEST_F(ImageLoaderTest, OneDownloadServesEveryWaiterAndCancelledWaitersHearNothing) {
    auto loader = makeLoader();
    std::vector<ImageLoader::Result> results;
    int cancelledCalls = 0;
    auto url = server.url("/images/held.png");
    loader->load(url, [&](const ImageLoader::Result& r) { results.push_back(r); });
    auto cancelled = loader->load(url, [&](const ImageLoader::Result&) { ++cancelledCalls; });
    loader->load(url, [&](const ImageLoader::Result& r) { results.push_back(r); });
    // Three loads were made but one handler is at the gate, so the cancel falls while the shared
    // download is under way.
    ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return gate.waiting() == 1; }, 20));
    cancelled.cancel();
    gate.open();
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return results.size() == 2; }, 20));
    // Lets a wrongly kept callback run before its absence is checked.
    core::RunLoop::main().drainMain();
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(hitCount("held.png"), 1);
    EXPECT_TRUE(samePixels(results[0].image, images["held.png"]));
    EXPECT_EQ(results[0].image, results[1].image);
}

TEST_F(ImageLoaderTest, ATargetShowsPlaceholderThenImageAndReuseCancelsTheOldLoad) {
    auto loader = makeLoader();
    auto view = std::make_shared<FakeView>();
    ImageLoader::Target target{view,
                               [weak = std::weak_ptr<FakeView>(view)](std::shared_ptr<gfx::Image> image) {
                                   if (auto v = weak.lock())
                                       v->shown.push_back(std::move(image));
                               }};
    auto placeholder = makeImage(1, 1, 9);
    int oldCompletions = 0;
    loader->setImage(target, server.url("/images/held.png"), placeholder,
                     [&](const ImageLoader::Result&) { ++oldCompletions; });
    ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return gate.waiting() == 1; }, 20));
    ASSERT_EQ(view->shown.size(), 1u);
    EXPECT_EQ(view->shown[0], placeholder);

    // The view is reused for another picture before the first arrives.
    std::optional<ImageLoader::Result> newResult;
    loader->setImage(target, server.url("/images/a.png"), nullptr,
                     [&](const ImageLoader::Result& r) { newResult = r; });
    // The new picture arrives while the old one is still held; opening the gate afterwards makes
    // the old reply the last to come in.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return newResult.has_value(); }, 20));
    gate.open();
    core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20);
    core::RunLoop::main().drainMain();

    EXPECT_EQ(oldCompletions, 0);
    // The first placeholder, the null one of the second load, then a.png; held.png is not among
    // them.
    ASSERT_EQ(view->shown.size(), 3u);
    EXPECT_EQ(view->shown[1], nullptr);
    EXPECT_TRUE(samePixels(view->shown[2], images["a.png"]));

    // Without an address: placeholder shown, completion told of the failure at once.
    std::optional<ImageLoader::Result> none;
    loader->setImage(target, std::nullopt, placeholder, [&](const ImageLoader::Result& r) { none = r; });
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->error->code, HttpError::Code::InvalidRequest);
    EXPECT_EQ(view->shown.back(), placeholder);
}

TEST_F(ImageLoaderTest, AReleasedTargetIsLeftAloneButItsCompletionRuns) {
    auto loader = makeLoader();
    int setterCalls = 0;
    std::optional<ImageLoader::Result> result;
    {
        auto view = std::make_shared<FakeView>();
        // The setter does not look at the view itself, so the loader has to notice that its target
        // is gone.
        loader->setImage({view, [&](std::shared_ptr<gfx::Image>) { ++setterCalls; }},
                         server.url("/images/b.png"), nullptr,
                         [&](const ImageLoader::Result& r) { result = r; });
        // The one call is the null placeholder, set while the view still lives.
        EXPECT_EQ(setterCalls, 1);
    }
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return result.has_value(); }, 20));
    EXPECT_TRUE(result->image);
    EXPECT_EQ(setterCalls, 1);
}

TEST_F(ImageLoaderTest, StoredImagesAreFoundInMemoryAndOnDisk) {
    auto image = makeImage(6, 2, 7);
    // No route serves /results/, so the picture can come only from what storeImage kept.
    auto url = server.url("/results/generated 1.png");
    {
        auto loader = makeLoader();
        loader->storeImage(image, url);
        EXPECT_EQ(loader->cachedImage(url), image);
        loader->diskCache().waitForPendingWrites();
    }
    auto relaunched = makeLoader();
    EXPECT_TRUE(samePixels(relaunched->cachedImage(url), image));
    EXPECT_EQ(relaunched->cachedImage(server.url("/results/other.png")), nullptr);
}

TEST_F(ImageLoaderTest, ALoaderGoneBeforeItsDownloadsCallsNothing) {
    int calls = 0;
    {
        auto loader = makeLoader();
        loader->load(server.url("/images/held.png"), [&](const ImageLoader::Result&) { ++calls; });
        // The request is in the server's hands when the loader is destroyed at the end of this
        // block.
        ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return gate.waiting() == 1; }, 20));
    }
    gate.open();
    core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(calls, 0);
}

} // namespace

TEST_F(ImageLoaderTest, ACacheKeyNamesTheImageInPlaceOfTheAddress) {
    auto loader = makeLoader();
    ImageLoader::LoadOptions byPath;
    byPath.cacheKey = "/images/a.png";
    auto first = load(*loader, server.url("/images/a.png?mirror=1"), nullptr, byPath);
    ASSERT_FALSE(first.error);
    bool synchronous = false;
    auto second = load(*loader, server.url("/images/a.png?mirror=2"), &synchronous, byPath);
    EXPECT_TRUE(synchronous);
    EXPECT_EQ(second.cacheType, CacheType::Memory);
    EXPECT_EQ(second.image, first.image);
    EXPECT_EQ(hitCount("a.png"), 1);
    // Without the key the addresses are two images.
    auto third = load(*loader, server.url("/images/a.png?mirror=3"));
    // Cached under the path alone, the picture is unknown by its full address, so it is downloaded
    // once more.
    EXPECT_EQ(third.cacheType, CacheType::None);
    EXPECT_EQ(hitCount("a.png"), 2);
    // The key names the file on disk too: a fresh loader finds it there.
    loader->diskCache().waitForPendingWrites();
    auto fresh = makeLoader();
    auto fromDisk = load(*fresh, server.url("/images/a.png?mirror=4"), nullptr, byPath);
    EXPECT_EQ(fromDisk.cacheType, CacheType::Disk);
    EXPECT_TRUE(samePixels(fromDisk.image, images["a.png"]));
}

TEST_F(ImageLoaderTest, ADecodeSizeBoundsTheImageAndIsPartOfItsCacheName) {
    auto loader = makeLoader();
    ImageLoader::LoadOptions thumbnail;
    thumbnail.maxPixelSize = 100;
    thumbnail.allowSvg = true;
    auto small = load(*loader, server.url("/images/big.svg"), nullptr, thumbnail);
    ASSERT_FALSE(small.error);
    ASSERT_TRUE(small.image);
    EXPECT_LE(small.image->pixelWidth(), 100);
    EXPECT_LE(small.image->pixelHeight(), 100);
    // The square 2000 x 2000 drawing is scaled to the bound itself, 100 wide, and not merely to
    // something below it.
    EXPECT_EQ(small.image->pixelWidth(), 100);

    // The full-size image is another entry, made from the file already on disk.
    loader->diskCache().waitForPendingWrites();
    ImageLoader::LoadOptions fullSize;
    fullSize.allowSvg = true;
    auto full = load(*loader, server.url("/images/big.svg"), nullptr, fullSize);
    ASSERT_TRUE(full.image);
    // The disk keeps the downloaded SVG and not the thumbnail, so another size is drawn from it
    // without a request.
    EXPECT_EQ(full.cacheType, CacheType::Disk);
    EXPECT_EQ(full.image->pixelWidth(), 2000);
    EXPECT_EQ(hitCount("big.svg"), 1);
    // Both sizes stay in memory under their own names; the full-size one has not replaced the
    // thumbnail.
    auto again = load(*loader, server.url("/images/big.svg"), nullptr, thumbnail);
    EXPECT_EQ(again.cacheType, CacheType::Memory);
    EXPECT_EQ(again.image, small.image);
    EXPECT_EQ(loader->cachedImage(server.url("/images/big.svg"), thumbnail), small.image);
}

// An SVG picture is drawn only for a load that names one (a shape icon); to any other load it is no image,
// and so is one that the SVG checks refuse, saying why.
TEST_F(ImageLoaderTest, OnlyLoadsThatNameAnSvgPictureDrawIt) {
    {
        std::lock_guard lock(mutex);
        // The same drawing as big.svg with a DOCTYPE in front, so the prolog alone is the reason
        // for refusal.
        files["doctype.svg"] = "<!DOCTYPE svg>" + files["big.svg"];
    }
    auto loader = makeLoader();
    ImageLoader::LoadOptions shapeIcon;
    shapeIcon.maxPixelSize = 100;
    shapeIcon.allowSvg = true;
    struct Case {
        const char* file;
        bool allowSvg;
        const char* reason;
    };
    // The first is refused because the load does not allow SVG, the second although it does. The
    // reason is matched as a part of the message.
    for (const Case& c :
         {Case{"big.svg", false, "SVG, which is read only where"}, Case{"doctype.svg", true, "DOCTYPE"}}) {
        SCOPED_TRACE(c.file);
        ImageLoader::LoadOptions options;
        options.maxPixelSize = 100;
        options.allowSvg = c.allowSvg;
        auto result = load(*loader, server.url(std::string("/images/") + c.file), nullptr, options);
        EXPECT_FALSE(result.image);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, HttpError::Code::BadContent);
        EXPECT_NE(result.error->message.find(c.reason), std::string::npos) << result.error->message;
    }
    // Nothing of the refused replies was kept: the shape icon's load downloads the picture again.
    auto icon = load(*loader, server.url("/images/big.svg"), nullptr, shapeIcon);
    ASSERT_TRUE(icon.image);
    EXPECT_EQ(icon.cacheType, CacheType::None);
    EXPECT_EQ(hitCount("big.svg"), 2);
}
