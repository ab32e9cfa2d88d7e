/*
 * Scripts a loopback server's replies for one picture and checks what a loader that refreshes
 * cached pictures makes of each. A test sets the reply with serve, loads through show, which
 * returns at the completion, and calls settle where requests, main-queue work and disk writes must
 * be over before it goes on. Rebuilding the loader over the same folder stands for a restart. The
 * handler runs on the server's threads and the tests on the main one, so the reply and the list of
 * requests share one mutex.
 */
#include <net/HttpClient.h>
#include <net/ImageLoader.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <testkit/LoopbackServer.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using net::ImageLoader;

// The buffer holds width x 4 rows x 4 bytes, 48 bytes for a width of 3. The width is what the
// tests read back to tell one picture from another.
std::string pngOf(int width, std::uint8_t grey) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * 4 * 4, grey);
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    auto bytes = gfx::ImageEncoder::png(*gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, 4, pixels));
    return std::string(bytes->begin(), bytes->end());
}

// What the server does with the next request of the picture.
struct Reply {
    int status{200};
    std::string body;
    std::string cacheControl;
    std::string etag;
};

// One picture served by a loopback server whose replies the test scripts, and a loader with its own
// caches that refreshes what it has cached.
class RevalidationTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get(
            "/picture.png", [this](const httplib::Request& request, httplib::Response& response) {
                std::lock_guard lock(mutex);
                // One entry per request; a request without the header adds an empty string, so the
                // list's size is also the request count.
                requests.push_back(request.get_header_value("If-None-Match"));
                // The match is answered bare, without body, ETag or Cache-Control, so the loader
                // has to go on with what it kept from the earlier reply.
                if (reply.status == 304 && request.get_header_value("If-None-Match") == reply.etag) {
                    response.status = 304;
                    return;
                }
                response.status = reply.status;
                if (!reply.etag.empty())
                    response.set_header("ETag", reply.etag);
                if (!reply.cacheControl.empty())
                    response.set_header("Cache-Control", reply.cacheControl);
                response.set_content(reply.body, "image/png");
            });
        server.start();
        makeLoader();
    }
    void TearDown() override {
        core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20);
        core::RunLoop::main().drainMain();
    }
    void makeLoader() {
        // The old loader goes first, so that two loaders do not work in the same folder at once.
        // The new one starts with an empty memory cache.
        loader.reset();
        ImageLoader::Configuration configuration;
        configuration.diskCacheFolder = cacheFolder / "Images";
        loader = std::make_unique<ImageLoader>(configuration, client);
    }
    void serve(Reply next) {
        std::lock_guard lock(mutex);
        reply = std::move(next);
    }
    std::vector<std::string> requestsSoFar() {
        std::lock_guard lock(mutex);
        return requests;
    }

    // Loads the picture into the fake view with refreshing on; returns after the completion, with
    // whatever the view shows by then.
    void show(const std::string& url) {
        ImageLoader::LoadOptions options;
        options.refreshCached = true;
        bool done = false;
        loader->setImage(
            ImageLoader::Target{view, [this](std::shared_ptr<gfx::Image> image) { view->push_back(image); }},
            url, nullptr, options, [&](const ImageLoader::Result&) { done = true; });
        ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return done; }, 20));
    }
    // Waits until the server has answered `count` requests and the loader has dealt with the replies.
    void settle(std::size_t count) {
        // The count runs since the list was last cleared. The handler notes a request before its
        // reply has gone out, which is why the client's active requests are waited for next.
        ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return requestsSoFar().size() >= count; }, 20));
        ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20));
        // Finished requests may have left work on the main queue that starts a disk write, hence
        // drain, wait for the writes, then drain again.
        core::RunLoop::main().drainMain();
        loader->diskCache().waitForPendingWrites();
        core::RunLoop::main().drainMain();
    }
    int shownWidth() const { return view->empty() || !view->back() ? 0 : view->back()->pixelWidth(); }
    std::optional<std::string> fileOnDisk() const {
        return loader->diskCache().data(server.url("/picture.png"));
    }

    const std::string first = pngOf(3, 100);
    const std::string second = pngOf(5, 200);
    // Members are destroyed in reverse order: the loader before the client and folder it uses, the
    // server before the state its handler touches.
    std::mutex mutex;
    Reply reply;
    std::vector<std::string> requests;
    testkit::LoopbackServer server;
    net::HttpClient client;
    testkit::TemporaryFolder cacheFolder;
    std::unique_ptr<ImageLoader> loader;
    std::shared_ptr<std::vector<std::shared_ptr<gfx::Image>>> view =
        std::make_shared<std::vector<std::shared_ptr<gfx::Image>>>();
};

TEST_F(RevalidationTest, AnUncachablePictureShowsFromTheCacheAndIsAskedForAgain) {
    struct Case {
        const char* name;
        Reply reply;
        int shownAfter;
        bool fileReplaced;
    };
    // The 304 row repeats the tag "v1" because the handler compares it with the tag the loader
    // sends; the quotes are part of an ETag.
    const Case cases[] = {
        {"304 keeps it", {304, {}, "no-cache", "\"v1\""}, 3, false},
        {"200 replaces it", {200, second, "no-cache", "\"v2\""}, 5, true},
        {"500 keeps it", {500, "broken", {}, {}}, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loader->diskCache().clear();
        loader->memoryCache().clear();
        {
            // In its own scope, as serve locks the same non-recursive mutex further down.
            std::lock_guard lock(mutex);
            requests.clear();
        }
        view->clear();
        serve({200, first, "no-cache", "\"v1\""});
        const std::string url = server.url("/picture.png");
        show(url);
        settle(1);
        ASSERT_EQ(shownWidth(), 3);

        // A new loader, as after a restart: only the disk has the picture.
        makeLoader();
        // Read before the second load, as the baseline that a 304 must move forward.
        double storedAt = loader->diskCache().cacheHeaders(url).value().storedAt;
        serve(c.reply);
        view->clear();
        show(url);
        EXPECT_EQ(shownWidth(), 3) << "the cached picture shows at once";
        settle(2);
        // The reply is dealt with off the main thread after the request ends: wait for its mark.
        if (c.reply.status == 200) {
            EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return shownWidth() == 5; }, 20));
        }
        if (c.reply.status == 304) {
            EXPECT_TRUE(core::RunLoop::main().runUntil(
                [&] { return loader->diskCache().cacheHeaders(url).value().storedAt > storedAt; }, 20))
                << "the confirmation is noted";
        }
        // The first request filled the empty cache; the second must carry the tag that the new
        // loader found on disk.
        auto sent = requestsSoFar();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1], "\"v1\"") << "a conditional request";
        EXPECT_EQ(shownWidth(), c.shownAfter);
        EXPECT_EQ(fileOnDisk(), c.fileReplaced ? second : first);
        if (c.fileReplaced) {
            EXPECT_EQ(loader->cachedImage(url)->pixelWidth(), 5) << "and the memory cache has it";
        }
    }
}

TEST_F(RevalidationTest, ARefusedConnectionKeepsTheCachedPicture) {
    serve({200, first, "no-cache", "\"v1\""});
    const std::string url = server.url("/picture.png");
    show(url);
    settle(1);
    // The same address on a port where nothing listens now: copy the entry there.
    auto closed = std::make_unique<testkit::LoopbackServer>();
    // Starting the server gets a port that was free, and destroying it leaves that port without a
    // listener, so the connection is refused.
    closed->start();
    std::string deadUrl = closed->url("/picture.png");
    closed.reset();
    loader->diskCache().store(deadUrl, first, *loader->diskCache().cacheHeaders(url));
    makeLoader();
    view->clear();
    show(deadUrl);
    EXPECT_EQ(shownWidth(), 3);
    // settle cannot serve here: it counts requests at the server, and a refused one does not get
    // there.
    ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20));
    core::RunLoop::main().drainMain();
    EXPECT_EQ(shownWidth(), 3);
    EXPECT_EQ(view->size(), 2u) << "no placeholder, the cached picture, nothing more";
    EXPECT_EQ(loader->diskCache().data(deadUrl), first);
}

TEST_F(RevalidationTest, APictureWithinItsMaxAgeIsNotAskedAgain) {
    serve({200, first, "public, max-age=3600", "\"v1\""});
    const std::string url = server.url("/picture.png");
    show(url);
    settle(1);
    makeLoader();
    serve({200, second, "max-age=3600", "\"v2\""});
    view->clear();
    show(url);
    core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(requestsSoFar().size(), 1u);
    EXPECT_EQ(shownWidth(), 3);
}

TEST_F(RevalidationTest, ANewPictureForAnOldLoadIsNotShownOnceTheTargetMovedOn) {
    serve({200, first, "no-cache", "\"v1\""});
    const std::string url = server.url("/picture.png");
    show(url);
    settle(1);
    serve({200, second, "no-cache", "\"v2\""});
    view->clear();
    show(url);
    // The cached picture is already shown; what is cancelled is the view's interest in the
    // refresh, which goes on and still updates the disk.
    loader->cancelLoad(view);
    settle(2);
    EXPECT_TRUE(core::RunLoop::main().runUntil([this] { return fileOnDisk() == second; }, 20))
        << "the cache still learns the new picture";
    core::RunLoop::main().drainMain();
    EXPECT_EQ(shownWidth(), 3);
}

} // namespace
