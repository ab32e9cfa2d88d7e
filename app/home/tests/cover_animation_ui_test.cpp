/*
 * Checks the network cover views against packages unpacked on disk beforehand, from the choice of
 * address to the pixels on screen. A test gives a view its address, and where wanted a reference
 * time, and then calls loadAnimation, which acts on what was set before it. Results that come from
 * the drawing worker are awaited with runUntil; results of the load itself, such as hiding for a
 * bad address, are checked straight after the call. The vector view is tested for timing, drawing,
 * unplayable data, refused packages and unusable addresses, the keyframe view for starting and
 * stopping its sample.
 */
#include "support/CoverPackages.h"

#include <home/CoreNetworkAnimationView.h>
#include <home/NetworkAnimationView.h>
#include <home/VectorNetworkAnimationView.h>

#include <avatar/AvatarAnimation.h>

#include <media/AnimationView.h>

#include <net/HttpClient.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/View.h>

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace covertest;
using home::CoreNetworkAnimationView;
using home::VectorNetworkAnimationView;
using LoopMode = media::AnimationView::LoopMode;

// Cover views on a 200 × 300 white screen at scale 1, whose packages are already unpacked under the
// documents folder; nothing here may reach the network.
class CachedCovers : public testkit::ScreenTest {
protected:
    // At scale 1 a point is a pixel, so the pixel checks can use layout coordinates as they are.
    // The white root gives a known colour wherever a cover draws nothing.
    CachedCovers() : ScreenTest({200, 300}, 1.0) {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 200, 300});
        root->setBackgroundColor(gfx::Color::rgb(1, 1, 1));
        window().setRootView(root);
        // Members are initialised before this body runs, so the temporary home is already in place
        // when documents() is asked for.
        unpackInto(documents() / "covers" / "moving", vectorCover());
    }

    // The view sits at the origin of the root, so a point has the same coordinates in the cover
    // and on the screen. Both the root and the caller hold it.
    template <class View> std::shared_ptr<View> add() {
        auto view = ui::make<View>(gfx::Rect{0, 0, 170, 226});
        root->addSubview(view);
        return view;
    }

    // The path after the port picks the folder: /covers/moving.zip is looked for unpacked at
    // covers/moving under the documents folder.
    static std::string address(const std::string& path) { return "http://127.0.0.1:9" + path; }
    fs::path documents() const { return core::FileManager::documentsDirectory(); }
    // Reference times in these tests are this value less an age in seconds, so they must come from
    // the same clock that advance() moves.
    double now() const { return core::RunLoop::main().now(); }

    // Declared before root, and so destroyed after this fixture's hold on the views is released.
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    std::shared_ptr<ui::View> root;
};

TEST_F(CachedCovers, ACoverStandsAtThePhaseOfItsReferenceTimeThenLoops) {
    struct Step {
        // Seconds since the previous step, not since the load.
        double advance;
        int frame;
        LoopMode mode;
    };
    struct Case {
        const char* what;
        // Seconds between the reference time and the load; empty means that setReferenceTime is
        // not called at all.
        std::optional<double> referenceAgo;
        std::vector<Step> steps;
    };
    // The test cover: 3 s at 30 frames per second.
    const std::vector<Case> cases{
        {"shown 7.5 s after the reference: 1.5 s in, once to the end, then looping",
         7.5,
         {{0, 45, LoopMode::PlayOnce},
          {1.4, 87, LoopMode::PlayOnce},
          {0.1, 0, LoopMode::Loop},
          {0.5, 15, LoopMode::Loop}}},
        {"no reference time: from the start, looping",
         std::nullopt,
         {{0, 0, LoopMode::Loop}, {1.5, 45, LoopMode::Loop}, {2, 15, LoopMode::Loop}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = add<VectorNetworkAnimationView>();
        if (c.referenceAgo)
            view->setReferenceTime(now() - *c.referenceAgo);
        view->setAnimationUrl(address("/covers/moving.zip"));
        view->loadAnimation();
        ASSERT_FALSE(view->isHidden());
        const auto& player = *view->animationView();
        for (const auto& step : c.steps) {
            advance(step.advance);
            // The worker draws the frame the clock asks for; it shows once it is there.
            EXPECT_TRUE(runUntil([&] { return player.displayedFrame() == step.frame; }))
                << "after " << step.advance << " s more: frame " << player.displayedFrame();
            EXPECT_EQ(player.loopMode(), step.mode);
            EXPECT_TRUE(player.isAnimationPlaying());
        }
        // Each case makes its own view, so the finished one leaves the screen before the next is
        // added at the same place.
        view->removeFromSuperview();
    }
}

TEST_F(CachedCovers, TheFrameShownIsDrawnFillingTheView) {
    auto view = add<VectorNetworkAnimationView>();
    view->setReferenceTime(now() - 1.5);
    view->setAnimationUrl(address("/covers/moving.zip"));
    view->loadAnimation();
    // 1.5 s at 30 frames per second is frame 45. Waiting for the displayed frame matters because
    // the pixels below belong to that moment of the animation.
    ASSERT_TRUE(runUntil([&] { return view->animationView()->displayedFrame() == 45; }));
    runTurns(1);
    EXPECT_EQ(view->animationView()->frame(), view->bounds());
    EXPECT_TRUE(pixelNear({squareCentreX(1.5), kSquareCentreY}, testkit::red));
    // The square's place at time 0 must be white again, which shows that it has moved and not
    // merely been drawn a second time.
    EXPECT_TRUE(pixelNear({squareCentreX(0), kSquareCentreY}, testkit::white));
    EXPECT_TRUE(pixelNear({kImageCentreX, kImageCentreY}, testkit::blue));
}

TEST_F(CachedCovers, AFolderWithoutAPlayableDataFileHidesTheViewAndEmptiesItsPlayer) {
    // Three ways to fail: a package with an images folder and no data.json, one whose JSON breaks
    // off after a key, and one that is whole JSON but ends at frame 0.
    unpackInto(documents() / "covers" / "nodata", {{"images/", ""}});
    unpackInto(documents() / "covers" / "broken", {{"data.json", "{\"v\":"}});
    std::string still = fixtureBytes("data.json");
    auto op = still.find("\"op\":90");
    ASSERT_NE(op, std::string::npos);
    // The 7 characters replaced are the whole of "op":90, the end frame of the 3 s cover (3 × 30),
    // so the rest of the file stays as it was.
    still.replace(op, 7, "\"op\":0");
    unpackInto(documents() / "covers" / "empty", {{"data.json", still}});

    auto view = add<VectorNetworkAnimationView>();
    for (const char* folder : {"nodata", "broken", "empty"}) {
        SCOPED_TRACE(folder);
        // The good cover is loaded again before each bad one; otherwise the view would still be
        // hidden from the previous folder and the checks below would pass without proving
        // anything.
        view->setAnimationUrl(address("/covers/moving.zip"));
        view->loadAnimation();
        ASSERT_FALSE(view->isHidden());
        ASSERT_NE(view->animationView()->animation(), nullptr);

        view->setAnimationUrl(address("/covers/" + std::string(folder) + ".zip"));
        view->loadAnimation();
        EXPECT_TRUE(view->isHidden());
        EXPECT_EQ(view->animationView()->animation(), nullptr);
        EXPECT_TRUE(view->animationView()->isHidden());
        EXPECT_FALSE(view->animationView()->isAnimationPlaying());
    }
}

// A downloaded cover is drawn in the worker: one it refuses while it plays (here a repeater of 10^9 copies,
// which the check cannot price) hides as a package that does not load, and the app goes on; the cells that
// show the same package later do not try it again.
TEST_F(CachedCovers, ACoverTheWorkerRefusesHidesAndIsNotTriedAgain) {
    std::string data = fixtureBytes("data.json");
    // After the square's fill, so that the repeater copies the square.
    const std::string fill = R"({"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100}})";
    // The search is for the exact text, spacing included. If the fixture is written differently,
    // the assertion below stops the test before it inserts at a wrong place.
    const auto at = data.find(fill);
    ASSERT_NE(at, std::string::npos);
    data.insert(
        at + fill.size(),
        R"(,{"ty":"rp","c":{"a":0,"k":1000000000},"o":{"a":0,"k":0},"m":1,"tr":{"ty":"tr",)"
        R"("p":{"a":0,"k":[0.001,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},)"
        R"("so":{"a":0,"k":100},"eo":{"a":0,"k":100}}})");
    unpackInto(documents() / "covers" / "hostile", {{"data.json", data}});
    testkit::TemporaryFolder logs;
    // The log is opened before the first load so that it catches both the refusal and the later
    // message about it.
    ASSERT_TRUE(core::Logger::setLogFile(logs / "log.txt"));

    auto view = add<VectorNetworkAnimationView>();
    view->setAnimationUrl(address("/covers/hostile.zip"));
    view->loadAnimation();
    // The load itself does not hide this view: the refusal comes from the worker while the cover
    // plays, so it has to be waited for.
    ASSERT_TRUE(runUntil([&] { return view->isHidden(); })) << "still shown";
    EXPECT_EQ(view->animationView()->animation(), nullptr);
    EXPECT_FALSE(view->animationView()->isAnimationPlaying());

    auto again = add<VectorNetworkAnimationView>();
    again->setAnimationUrl(address("/covers/hostile.zip"));
    again->loadAnimation();
    // No runUntil here: the second view is hidden by the time loadAnimation returns, as the
    // refusal is already known.
    EXPECT_TRUE(again->isHidden());
    // The log is closed before it is read back, so that the file is complete.
    core::Logger::closeLogFile();
    const std::string log = logs.read("log.txt").value_or("");
    EXPECT_NE(log.find("animation refused"), std::string::npos) << log;
    EXPECT_NE(log.find("was refused before"), std::string::npos) << log;

    // The ordinary cover still plays.
    view->setAnimationUrl(address("/covers/moving.zip"));
    // This is the view that hid above: a refusal belongs to the package, and the same view shows
    // another one. Without a reference time it starts at frame 0.
    view->loadAnimation();
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(runUntil([&] { return view->animationView()->displayedFrame() == 0; }));
}

TEST_F(CachedCovers, MissingOrUnusableAddressesHideTheViewAndSendNothing) {
    auto view = add<VectorNetworkAnimationView>();
    auto before = tree(documents());
    // No address, text that is no URL, another scheme, paths that climb by percent-encoded dots in
    // either case, and a path without .zip. In the fifth, the first pair of dots cancels /a and
    // the second would leave the documents folder. The last names a folder that exists unpacked,
    // and is still not accepted.
    const std::vector<std::optional<std::string>> addresses{
        std::nullopt,
        std::string("not a url"),
        std::string("ftp://127.0.0.1/covers/moving.zip"),
        address("/%2E%2E/covers/moving.zip"),
        address("/a/%2e%2e/%2E%2E/escape.zip"),
        address("/covers/moving"),
    };
    for (const auto& url : addresses) {
        SCOPED_TRACE(url.value_or("(none)"));
        view->setAnimationUrl(address("/covers/moving.zip"));
        view->loadAnimation();
        ASSERT_FALSE(view->isHidden());

        // The counter runs on across loads, so it is read after the good load and compared with
        // its value after the bad one.
        std::uint64_t sent = net::HttpClient::requestsEverStarted();
        view->setAnimationUrl(url);
        view->loadAnimation();
        EXPECT_TRUE(view->isHidden());
        EXPECT_EQ(view->animationView()->animation(), nullptr);
        EXPECT_EQ(net::HttpClient::requestsEverStarted(), sent);
        EXPECT_FALSE(home::NetworkAnimationView::isDownloading(documents() / "escape.zip"));
    }
    EXPECT_EQ(tree(documents()), before) << "nothing written";
}

TEST_F(CachedCovers, AKeyframeCoverStartsItsSampleOverTheImagesFolderAndHidingStopsIt) {
    fs::path folder = documents() / "covers" / "sample";
    unpackInto(folder, keyframeCover());
    auto view = add<CoreNetworkAnimationView>();
    // The reference is used until the end of the test, so the view must stay alive and keep the
    // same player.
    auto& sample = *view->animationView();
    EXPECT_EQ(sample.contentMode(), ui::ContentMode::ScaleAspectFill);

    view->setAnimationUrl(address("/covers/sample.zip"));
    view->loadAnimation();
    runTurns(1);
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(sample.imagesURL, std::optional(folder / "images"));
    EXPECT_NE(sample.modelImageView()->image(), nullptr);
    EXPECT_NE(sample.effectImageView()->image(), nullptr);
    EXPECT_FALSE(sample.indicatorView()->isHidden());
    EXPECT_TRUE(sample.indicatorView()->layer()->hasAnimations());
    EXPECT_EQ(sample.frame(), view->bounds());

    // Loading without an address is how a view is emptied: it must also take the running
    // animations off the layer, since hiding the indicator would not by itself remove them.
    view->setAnimationUrl(std::nullopt);
    view->loadAnimation();
    EXPECT_TRUE(view->isHidden());
    EXPECT_TRUE(sample.indicatorView()->isHidden());
    EXPECT_FALSE(sample.indicatorView()->layer()->hasAnimations());
}

} // namespace
