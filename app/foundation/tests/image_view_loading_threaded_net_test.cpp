/*
 * Loads pictures over HTTP from a loopback server into image views through foundation::setImage,
 * and checks what the view shows and when the completion runs. The requested name picks the
 * answer: names starting with "held" wait at a gate, names starting with "missing" get a 404, and
 * the rest get a small PNG at once. A test starts a load, pumps the main run loop until the server
 * sits at the gate, looks at or reuses the view, then opens the gate and pumps again. Completions
 * arrive through that run loop, so a test that blocked without pumping it would not see them.
 */
#include <foundation/ImageViewLoading.h>

#include <net/HttpClient.h>
#include <net/ImageLoader.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

namespace {

using net::ImageLoader;

std::shared_ptr<gfx::Image> makeImage(int width, int height, std::uint8_t grey) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, grey);
    // Alpha is the fourth byte of each pixel: makeImage(1, 1, 0) is filled with 0, 0, 0, 0 and
    // ends as 0, 0, 0, 255, opaque black.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels);
}

class ImageViewLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 7 × 5 differs from the size of every placeholder used below, so a size check tells the
        // two apart.
        auto bytes = gfx::ImageEncoder::png(*makeImage(7, 5, 200));
        picture = std::string(bytes->begin(), bytes->end());
        // The capture leaves out the leading slash: "/held.png" gives "held.png". The handler
        // reads `picture` and `gate`, so both must be ready before the server starts.
        server.server().Get(R"(/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::string name = request.matches[1];
            if (name.starts_with("held"))
                gate.wait();
            if (name.starts_with("missing")) {
                response.status = 404;
                response.set_content("not found", "text/plain");
                return;
            }
            response.set_content(picture, "image/png");
        });
        server.start();
        ImageLoader::Configuration configuration;
        configuration.diskCacheFolder = cacheFolder / "Images";
        loader = std::make_unique<ImageLoader>(configuration, client);
    }
    void TearDown() override {
        // The gate opens first: a handler still waiting would keep its request active and use up
        // the whole limit of the wait below.
        gate.open();
        core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20);
        // Runs callbacks still queued on the main queue while the fixture they may refer to
        // exists.
        core::RunLoop::main().drainMain();
    }

    // Loads into `view` and pumps the main queue until the completion ran.
    ImageLoader::Result loadInto(ui::ImageView& view, const std::string& path,
                                 std::shared_ptr<gfx::Image> placeholder) {
        // Empty until the completion ran, which keeps "not called yet" apart from a result that
        // carries nothing.
        std::optional<ImageLoader::Result> result;
        bool onMain = false;
        foundation::setImage(
            view, server.url(path), placeholder,
            [&](const ImageLoader::Result& r) {
                onMain = core::RunLoop::isMainThread();
                result = r;
            },
            *loader);
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return result.has_value(); }, 20));
        EXPECT_TRUE(onMain);
        // After a timeout the expectation above has already failed; an empty result lets the
        // caller go on without reading an empty optional.
        return result.value_or(ImageLoader::Result{});
    }

    // Members are destroyed in reverse order: the loader goes before the client it was given, and
    // the server before the gate and the picture its handler uses.
    std::string picture;
    testkit::Gate gate;
    testkit::LoopbackServer server;
    net::HttpClient client;
    testkit::TemporaryFolder cacheFolder;
    std::unique_ptr<ImageLoader> loader;
};

} // namespace

TEST_F(ImageViewLoadingTest, PlaceholderUntilTheImageArrivesThenItsPicture) {
    auto view = ui::make<ui::ImageView>();
    auto placeholder = makeImage(1, 1, 0);
    std::optional<ImageLoader::Result> result;
    foundation::setImage(
        *view, server.url("/held.png"), placeholder, [&](const ImageLoader::Result& r) { result = r; },
        *loader);
    // One waiter at the gate proves that the request is under way and its picture cannot have come
    // yet.
    ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return gate.waiting() == 1; }, 20));
    EXPECT_EQ(view->image(), placeholder);
    gate.open();
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return result.has_value(); }, 20));
    EXPECT_FALSE(result->error);
    ASSERT_TRUE(view->image());
    // Pointer comparison: the view shows the very image object that the completion received.
    EXPECT_EQ(view->image(), result->image);
    EXPECT_EQ(view->image()->pixelWidth(), 7);
    EXPECT_EQ(view->layer()->contents(), view->image()); // on screen, not just stored
}

TEST_F(ImageViewLoadingTest, FailureKeepsThePlaceholderAndCompletesOnMain) {
    auto view = ui::make<ui::ImageView>();
    auto placeholder = makeImage(2, 2, 50);
    auto result = loadInto(*view, "/missing.png", placeholder);
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.image);
    EXPECT_EQ(view->image(), placeholder);
}

TEST_F(ImageViewLoadingTest, ANewLoadIntoTheSameViewCancelsTheEarlierOne) {
    auto view = ui::make<ui::ImageView>();
    int earlierCompletions = 0;
    foundation::setImage(
        *view, server.url("/held.png"), nullptr, [&](const ImageLoader::Result&) { ++earlierCompletions; },
        *loader);
    ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return gate.waiting() == 1; }, 20));

    // The view is reused for another picture before the first one came.
    auto placeholder = makeImage(1, 1, 9);
    // This load finishes while the first request is still held, so the server has to answer the
    // two side by side.
    auto result = loadInto(*view, "/second.png", placeholder);
    ASSERT_TRUE(result.image);
    // Only now can the first picture arrive, after the second one is in place; a load that was not
    // cancelled would overwrite it here.
    gate.open();
    core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(earlierCompletions, 0);
    EXPECT_EQ(view->image(), result.image);

    // An explicit cancel leaves the placeholder and calls nothing.
    int cancelledCompletions = 0;
    foundation::setImage(
        *view, server.url("/held-again.png"), placeholder,
        [&](const ImageLoader::Result&) { ++cancelledCompletions; }, *loader);
    // Cancels without waiting for the gate, so the request may or may not have reached the server
    // by then.
    foundation::cancelImageLoad(*view, *loader);
    core::RunLoop::main().runUntil([this] { return client.activeRequestCount() == 0; }, 20);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(cancelledCompletions, 0);
    EXPECT_EQ(view->image(), placeholder);
}

TEST_F(ImageViewLoadingTest, AViewReleasedDuringTheLoadIsFine) {
    std::optional<ImageLoader::Result> result;
    std::weak_ptr<ui::ImageView> weak;
    {
        // The only strong reference the test holds; it ends with this block, while the request is
        // still at the gate.
        auto view = ui::make<ui::ImageView>();
        weak = view;
        foundation::setImage(
            *view, server.url("/held.png"), nullptr, [&](const ImageLoader::Result& r) { result = r; },
            *loader);
        ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return gate.waiting() == 1; }, 20));
    }
    EXPECT_TRUE(weak.expired()); // the load does not keep the view alive
    gate.open();
    // The completion still runs with its image: releasing the view does not cancel the load.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return result.has_value(); }, 20));
    EXPECT_TRUE(result->image);
}
