/*
 * Runs a network image view against a loopback server and checks which picture it ends with and
 * whether its placeholder is hidden, moving or still. The server chooses its answer by the name in
 * the path, and the two pictures differ in width, 8 and 6 pixels, so a test can tell which reply
 * reached the view. Requests are handled away from the test's thread, so tests poll with
 * runUntil() before they look. The loader and HTTP client are shared by the whole program, so the
 * fixture must end its own requests before it goes.
 */
#include <foundation/ImageViewLoading.h>
#include <foundation/NetworkImageView.h>

#include <media/AnimationView.h>

#include <net/HttpClient.h>
#include <net/ImageLoader.h>

#include <ui/View.h>
#include <ui/Window.h>

#include <core/RunLoop.h>
#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

namespace foundation {
namespace {

// Encodes a picture of one opaque colour. The buffer starts at 255 throughout, which leaves alpha
// full; the loop then sets the other three channels. pngOf(8, 8, 200) fills 256 bytes, 64 pixels
// of (200, 0, 0, 255). Image and encoded bytes are dereferenced unchecked, so the size must be one
// that can be encoded.
std::string pngOf(int width, int height, std::uint8_t red) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 255);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i + 1] = pixels[i + 2] = 0, pixels[i] = red;
    auto bytes =
        gfx::ImageEncoder::png(*gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels));
    return std::string(bytes->begin(), bytes->end());
}

// The shared loader keeps its disk cache in the home folder of the first use: one for the program.
class HomeFolder : public ::testing::Environment {
    testkit::TemporaryFolder m_home = testkit::TemporaryFolder::asHome();
};
// Runs during static initialisation, so the home folder is in place before the first test touches
// the loader. GoogleTest owns the environment and deletes it.
const auto* const kHome = ::testing::AddGlobalTestEnvironment(new HomeFolder);

// A 100 × 100 network image view on a 200 × 200 screen at scale 1, fed by a loopback server whose
// "held" pictures wait for the gate.
class NetworkImageViewTest : public testkit::ScreenTest {
protected:
    NetworkImageViewTest() : ScreenTest({200, 200}, 1.0) {
        // One route takes every path; the capture is the name without its leading slash, already
        // percent-decoded by httplib.
        server.server().Get(R"(/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::string name = request.matches[1];
            {
                // The lock ends before the wait below. Held across it, a waiting request would
                // block the other handlers and served(). A name is noted on arrival, so it says
                // nothing about the answer.
                std::lock_guard lock(mutex);
                paths.insert(name);
            }
            if (name.starts_with("held"))
                gate.wait();
            if (name.starts_with("missing")) {
                response.status = 404;
                response.set_content("not found", "text/plain");
                return;
            }
            response.set_content(name.find("second") != std::string::npos ? second : first, "image/png");
        });
        server.start();
        root = ui::make<ui::View>(gfx::Rect{0, 0, 200, 200});
        view = ui::make<NetworkImageView>(gfx::Rect{0, 0, 100, 100});
        root->addSubview(view);
        window().setRootView(root);
        runTurns(1);
    }
    ~NetworkImageViewTest() override {
        // First of all, because a request still held at the server would keep the active count
        // above zero and the wait below could not succeed.
        gate.open();
        auto& loader = net::ImageLoader::shared();
        loader.cancelLoad(view->weakAs<ui::ImageView>());
        // The shared loader outlives the test: let its requests and disk writes end here, not while the
        // program exits and its home folder goes.
        runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; });
        core::RunLoop::main().drainMain();
        loader.diskCache().waitForPendingWrites();
    }

    // Loads `path` into the view through the free function and waits for the completion.
    int loadAndWait(const std::string& path) {
        int completions = 0;
        setImage(*view, server.url(path), nullptr, [&](const net::ImageLoader::Result&) { ++completions; });
        EXPECT_TRUE(runUntil([&] { return completions > 0; }));
        // Two more turns give a wrongly repeated completion time to arrive; the returned count
        // would then be 2 and fail the callers' check for 1.
        runTurns(2);
        return completions;
    }
    // Not the opposite of placeholderStill(): a hidden placeholder is neither playing nor still.
    bool placeholderPlaying() const {
        return !view->placeholderView()->isHidden() &&
               view->placeholderView()->animationView()->isAnimationPlaying();
    }
    // Shown over the empty view, not moving.
    bool placeholderStill() const {
        return !view->placeholderView()->isHidden() &&
               !view->placeholderView()->animationView()->isAnimationPlaying();
    }
    bool served(const std::string& path) {
        // Handlers insert names from the server's threads while the test reads.
        std::lock_guard lock(mutex);
        return paths.count(path) > 0;
    }

    const std::string first = pngOf(8, 8, 200);
    const std::string second = pngOf(6, 6, 90);
    testkit::Gate gate;
    std::mutex mutex;
    std::set<std::string> paths;
    // Declared after the pictures, gate, mutex and names its handlers use, so it is built after
    // them and destroyed before them.
    testkit::LoopbackServer server;
    std::shared_ptr<ui::View> root;
    std::shared_ptr<NetworkImageView> view;
};

TEST_F(NetworkImageViewTest, ThePlaceholderStartsHiddenAndShowsWhileALoadRuns) {
    EXPECT_TRUE(view->placeholderView()->isHidden());
    EXPECT_EQ(view->contentMode(), ui::ContentMode::ScaleAspectFill);
    view->setImageURL(server.url("/held.png"));
    // One waiter at the gate means the request has reached the server and cannot finish, so the
    // loading state can be checked without a race.
    ASSERT_TRUE(runUntil([this] { return gate.waiting() == 1; }));
    EXPECT_TRUE(placeholderPlaying());
    EXPECT_EQ(view->placeholderView()->frame(), view->bounds());
    gate.open();
    ASSERT_TRUE(runUntil([this] { return view->image() != nullptr; }));
    EXPECT_EQ(view->image()->pixelWidth(), 8);
    EXPECT_TRUE(view->placeholderView()->isHidden());
    EXPECT_FALSE(view->placeholderView()->animationView()->isAnimationPlaying());
}

TEST_F(NetworkImageViewTest, SuccessHidesThePlaceholderAndFailureKeepsItPlaying) {
    EXPECT_EQ(loadAndWait("/picture.png"), 1);
    ASSERT_TRUE(view->image());
    EXPECT_FALSE(placeholderPlaying());
    EXPECT_TRUE(view->placeholderView()->isHidden());

    EXPECT_EQ(loadAndWait("/missing.png"), 1);
    EXPECT_EQ(view->image(), nullptr);
    // The free function leaves the placeholder moving after a failure. A load through
    // setImageURL() ends with it still, as a later test shows.
    EXPECT_TRUE(placeholderPlaying());
    advance(0.5);
    EXPECT_TRUE(placeholderPlaying());
}

TEST_F(NetworkImageViewTest, AnAddressWithSpacesAndNonAsciiLoadsPercentEncoded) {
    view->setImageURL(server.url("/my picture ü.png"));
    ASSERT_TRUE(runUntil([this] { return view->image() != nullptr; }));
    // The server sees the name decoded again, so a match means the address was encoded correctly
    // on the way.
    EXPECT_TRUE(served("my picture ü.png"));
    EXPECT_TRUE(view->placeholderView()->isHidden());
}

TEST_F(NetworkImageViewTest, NoAddressEmptiesTheViewAndShowsThePlaceholder) {
    // A picture set directly also hides the placeholder, which gives the next step something to
    // undo.
    view->setImage(
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 1, std::vector<std::uint8_t>(4, 255)));
    EXPECT_TRUE(view->placeholderView()->isHidden());
    int completions = 0;
    setImage(*view, std::nullopt, nullptr, [&](const net::ImageLoader::Result&) { ++completions; });
    // Checked without turning the run loop: with no address the completion runs inside the call.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view->image(), nullptr);
    EXPECT_TRUE(placeholderPlaying());

    // Through the view's own address nothing is on its way: the placeholder shows, standing still.
    view->setImage(
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 1, std::vector<std::uint8_t>(4, 255)));
    view->setImageURL(std::nullopt);
    EXPECT_EQ(view->image(), nullptr);
    EXPECT_TRUE(placeholderStill());
}

TEST_F(NetworkImageViewTest, ALoadThatEndsWithoutAPictureLeavesThePlaceholderStill) {
    struct Case {
        const char* name;
        std::string address;
    };
    const Case cases[] = {
        {"the host answers 404", server.url("/missing.png")},
        {"nothing listens at the address", "http://127.0.0.1:9/gone.png"},
    };
    // The second case starts with the picture the first one ended on, so it also covers a failure
    // after a success.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->setImageURL(c.address);
        EXPECT_TRUE(placeholderPlaying()) << "it moves while the load runs";
        ASSERT_TRUE(runUntil([this] { return placeholderStill(); }));
        // Time passes to show that the placeholder does not start again by itself.
        advance(1);
        EXPECT_TRUE(placeholderStill()) << "no frame is drawn for a picture that will not come";
        EXPECT_FALSE(view->placeholderView()->animationView()->isDrawingFrames());
        // Asking again moves it again, and a picture takes its place.
        view->setImageURL(server.url("/picture.png"));
        ASSERT_TRUE(runUntil([this] { return view->image() != nullptr; }));
        EXPECT_TRUE(view->placeholderView()->isHidden());
    }
}

TEST_F(NetworkImageViewTest, ASecondAddressIsNeverOvertakenByTheFirstPicture) {
    view->setImageURL(server.url("/held-first.png"));
    ASSERT_TRUE(runUntil([this] { return gate.waiting() == 1; }));
    // Asked for while the first request is held, so the replies are sure to arrive in the wrong
    // order.
    view->setImageURL(server.url("/second.png"));
    ASSERT_TRUE(runUntil([this] { return view->image() != nullptr; }));
    EXPECT_EQ(view->image()->pixelWidth(), 6);
    gate.open();
    // The first reply arrives and is let go; the view keeps the second picture.
    runUntil([this] { return served("held-first.png") && gate.waiting() == 0; });
    runTurns(5);
    // Still 6 pixels wide; the late first picture would have made it 8.
    EXPECT_EQ(view->image()->pixelWidth(), 6);
}

TEST_F(NetworkImageViewTest, AStyleChangeReloadsThePlaceholderOfThatStyle) {
    view->setImageURL(std::nullopt);
    advance(0.1);
    // A point near the left edge at half height. Its red value tells the styles apart: above 200
    // in light, below 80 in dark.
    auto light = pixelAt({4, 50});
    EXPECT_GT(light.r, 200);
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns(1);
    // It stood still before, as there was no address; the change of style loads the other
    // animation and sets it playing.
    EXPECT_TRUE(placeholderPlaying());
    advance(0.1);
    EXPECT_LT(pixelAt({4, 50}).r, 80);
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    runTurns(1);
    advance(0.1);
    EXPECT_GT(pixelAt({4, 50}).r, 200);
    EXPECT_TRUE(placeholderPlaying());
}

} // namespace
} // namespace foundation
