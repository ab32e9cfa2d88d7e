// The result preview on a headless window with the manual clock, its tiles loading from a loopback server
// that serves two pictures and 404s.
#include <photos/Interfaces.h>
#include <photos/PreviewResultImageView.h>
#include <photos/PreviewResultItemView.h>
#include <photos/PreviewResultView.h>
#include <photos/PreviewResultViewDataSource.h>
#include <photos/PreviewResultViewDelegate.h>
#include <photos/ResultImageStatus.h>

#include <help/DoubleBallLoadingView.h>

#include <foundation/NetworkImageView.h>

#include <testkit/LoopbackServer.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace photos {
namespace {

// Encodes an opaque picture whose green and blue stay 0. The tests tell served pictures apart by
// their width, not by the red value. The size is widened to size_t before multiplying, so the
// product is not computed in int.
std::string pngOf(int width, int height, std::uint8_t red) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = red;
        pixels[i + 3] = 255;
    }
    auto bytes =
        gfx::ImageEncoder::png(*gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels));
    return std::string(bytes->begin(), bytes->end());
}

// Answers from a plain map, so an index without an entry has no address at all. That differs from
// an address that the server answers with 404: the first fails at once, the second goes through
// the retries.
class Source : public PreviewResultViewDataSource {
public:
    std::map<int, std::string> urls;
    std::shared_ptr<gfx::Image> original;
    std::optional<std::string> resultURL(PreviewResultView&, int index) override {
        auto it = urls.find(index);
        return it == urls.end() ? std::nullopt : std::optional(it->second);
    }
    std::shared_ptr<gfx::Image> originalImage(PreviewResultView&) override { return original; }
};

// Records each call in the order it comes. `answer` is what shouldSelect returns, so a test can
// refuse a tap and still see in `asked` that the question was put.
class Owner : public PreviewResultViewDelegate {
public:
    bool answer{true};
    std::vector<int> asked;
    std::vector<int> selected;
    std::vector<int> previews;
    void showPreview(PreviewResultView&, int index) override { previews.push_back(index); }
    bool shouldSelect(PreviewResultView&, int index, std::optional<ResultImageStatus>) override {
        asked.push_back(index);
        return answer;
    }
    void didSelect(PreviewResultView&, int index) override { selected.push_back(index); }
};

// Wires a loopback server, a data source and a delegate to a root view of 414 × 700 points at
// scale 3. Tests call makePreview, put their hooks on the tiles, and only then call reloadData to
// start the loading.
class PreviewResultViewTest : public testkit::ScreenTest {
protected:
    PreviewResultViewTest() : ScreenTest({414, 700}, 3.0) {
        registerInterfaces();
        const std::string a = pngOf(40, 30, 250), b = pngOf(30, 40, 10);
        // The pattern captures the path without its leading slash, so hits are counted under names
        // such as "missing.png". The pictures are captured by value because the handler runs long
        // after this constructor's locals are gone.
        server.server().Get(R"(/(.+))",
                            [this, a, b](const httplib::Request& request, httplib::Response& response) {
                                const std::string name = request.matches[1];
                                {
                                    // Requests are handled off the test's thread, so the count is
                                    // guarded by the same mutex that hitsOf takes. The inner block
                                    // releases it before the response is filled in.
                                    std::lock_guard lock(mutex);
                                    ++hits[name];
                                }
                                if (name == "a.png")
                                    response.set_content(a, "image/png");
                                else if (name == "b.png")
                                    response.set_content(b, "image/png");
                                else
                                    response.status = 404;
                            });
        server.start();
        // Index 3 is left out on purpose: the fourth tile is the one without an address. Index 2
        // has an address that gets a 404.
        source->urls = {
            {0, server.url("/a.png")}, {1, server.url("/b.png")}, {2, server.url("/missing.png")}};
        root = ui::make<ui::View>(gfx::Rect{0, 0, 414, 700});
        window().setRootView(root);
    }

    // Does not call reloadData, so a test can still set statusDidChanged on a tile and see the
    // first change. The turns let the layout settle, which the frame checks rely on.
    std::shared_ptr<PreviewResultView> makePreview(double width) {
        auto view = ui::make<PreviewResultView>(gfx::Rect{0, 0, width, 600});
        view->dataSource = source;
        view->delegate = owner;
        root->addSubview(view);
        runTurns(2);
        return view;
    }
    int hitsOf(const std::string& name) {
        std::lock_guard lock(mutex);
        // A name that was never requested reads as 0, because the map's operator[] inserts a zero
        // count.
        return hits[name];
    }
    // No range check here: `index` must be that of an existing tile, 0 to 3.
    PreviewResultImageView& tile(PreviewResultView& view, int index) {
        return *view.itemViews()[index]->imageView;
    }

    // Runs the attempts of a 404 tile: each one reaches the server, then the next follows 3 s after the
    // failure (an empty `name`: nothing reaches the server). Returns the number of attempts before the tile
    // failed. `before`: the server's count for `name` taken before the series started (its first request
    // may already be under way).
    int attemptsUntilFailed(PreviewResultImageView& tile, const std::string& name, int before = 0) {
        // The cap of 40 lies well above the longest series expected, 20, so a tile that never
        // gives up ends the loop with -1 instead of hanging the test.
        for (int attempt = 1; attempt <= 40; ++attempt) {
            if (!runUntil([&] { return tile.isWaitingToRetry(); })) {
                ADD_FAILURE() << "attempt " << attempt << " never ended";
                return -1;
            }
            if (!name.empty()) {
                // Exactly one request per attempt. With `before` at 10, the first attempt of a
                // second series must bring the count to 11.
                EXPECT_EQ(hitsOf(name) - before, attempt);
            }
            // Still loading even after the last allowed attempt: the tile turns to failed only
            // when that attempt's 3 s wait has run out too. Ten attempts therefore take 30 s of
            // the manual clock.
            EXPECT_EQ(tile.status(), ResultImageStatus::loading);
            // The wait is split to pin its length: at 2.9 s the retry must still be pending, and
            // the last 0.1 s completes the 3 s.
            advance(2.9);
            EXPECT_TRUE(tile.isWaitingToRetry()) << "attempt " << attempt;
            advance(0.1);
            if (tile.status() == ResultImageStatus::failed)
                return attempt;
        }
        return -1;
    }

    // The server's handler counts into these: they must outlive it.
    std::mutex mutex;
    std::map<std::string, int> hits;
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    testkit::LoopbackServer server;
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<ui::View> root;
};

TEST_F(PreviewResultViewTest, RawValuesOfTheStatus) {
    EXPECT_EQ(rawValue(ResultImageStatus::failed), "failed");
    EXPECT_EQ(resultImageStatusFromRaw("succeeded"), ResultImageStatus::succeeded);
    EXPECT_EQ(resultImageStatusFromRaw("loading"), ResultImageStatus::loading);
    EXPECT_EQ(resultImageStatusFromRaw("done"), std::nullopt);
}

// Follows one tile through three series: 10 attempts after a reload, 20 after setURL without an
// address, and 10 after setURL with a new one. The hooks are set before reloadData, and they go on
// reporting afterwards because the reload keeps the same tiles.
TEST_F(PreviewResultViewTest, AMissingPictureIsTriedTenTimesThreeSecondsApartThenFails) {
    auto view = makePreview(414);
    std::vector<ResultImageStatus> changes;
    tile(*view, 2).statusDidChanged = [&](ResultImageStatus status) { changes.push_back(status); };
    std::vector<ResultImageStatus> noURL;
    tile(*view, 3).statusDidChanged = [&](ResultImageStatus status) { noURL.push_back(status); };
    view->reloadData();

    // No URL: failed at once, with the reload mark and without the animation.
    EXPECT_EQ(view->status(3), ResultImageStatus::failed);
    EXPECT_EQ(noURL, std::vector{ResultImageStatus::failed});
    EXPECT_FALSE(tile(*view, 3).tryImageView()->isHidden());
    EXPECT_TRUE(tile(*view, 3).loadingAnimationView()->isHidden());

    EXPECT_EQ(attemptsUntilFailed(tile(*view, 2), "missing.png"), 10);
    EXPECT_EQ(changes, std::vector{ResultImageStatus::failed}); // loading → loading told nothing
    EXPECT_FALSE(tile(*view, 2).tryImageView()->isHidden());
    EXPECT_TRUE(tile(*view, 2).loadingAnimationView()->isHidden());
    advance(10);
    // Ten more seconds would have room for three further retries, so an unchanged count shows that
    // the series has really ended.
    EXPECT_EQ(hitsOf("missing.png"), 10);

    // Setting the same status again tells nothing.
    view->setStatus(ResultImageStatus::failed, 2);
    EXPECT_EQ(changes.size(), 1U);

    // No URL: the old one, 20 more attempts.
    const int earlier = hitsOf("missing.png");
    view->setURL(std::nullopt, 2);
    EXPECT_EQ(tile(*view, 2).url, server.url("/missing.png"));
    EXPECT_EQ(changes.back(), ResultImageStatus::loading);
    EXPECT_FALSE(tile(*view, 2).loadingAnimationView()->isHidden());
    EXPECT_EQ(attemptsUntilFailed(tile(*view, 2), "missing.png", earlier), 20);

    // A new URL: 10.
    view->setURL(server.url("/gone.png"), 2);
    EXPECT_EQ(attemptsUntilFailed(tile(*view, 2), "gone.png"), 10);
    // 10 from the first series and 20 from the second; the series for gone.png added none to the
    // old address.
    EXPECT_EQ(hitsOf("missing.png"), 30);
    // Each series adds one failed, and each restart of a failed tile one loading. The first series
    // has no loading entry because the tile was already in that state.
    EXPECT_EQ(changes,
              (std::vector{ResultImageStatus::failed, ResultImageStatus::loading, ResultImageStatus::failed,
                           ResultImageStatus::loading, ResultImageStatus::failed}));
}

// Replaces the address while a retry for the old one is pending. If that retry survived, it would
// request missing.png again or disturb the tile that has already succeeded.
TEST_F(PreviewResultViewTest, ANewSeriesDropsTheRetryPendingFromTheOldOne) {
    auto view = makePreview(414);
    view->reloadData();
    auto& third = tile(*view, 2);
    ASSERT_TRUE(runUntil([&] { return third.isWaitingToRetry(); }));
    // The owner hands over a working address while the old one waits for its retry.
    view->setURL(server.url("/b.png"), 2);
    ASSERT_TRUE(runUntil([&] { return third.status() == ResultImageStatus::succeeded; }));
    const int before = hitsOf("missing.png");
    // Two steps of 3 s go well past the moment the old retry was due, and the turns after each let
    // a request go out if one were left.
    advance(3.0);
    runTurns(3);
    advance(3.0);
    runTurns(3);
    EXPECT_EQ(hitsOf("missing.png"), before);
    EXPECT_EQ(third.tryCount, 10);
    EXPECT_EQ(third.status(), ResultImageStatus::succeeded);
    // Width 30 identifies b.png; a.png would give 40.
    EXPECT_EQ(view->image(2)->pixelWidth(), 30);
}

// A file address is not loaded and does not fail at once as a lacking address does: it uses up all
// ten attempts. The empty name passed to attemptsUntilFailed skips the count of server hits, as no
// request is expected.
TEST_F(PreviewResultViewTest, ANonWebAddressCountsAsNoPictureAndGoesThroughTheRetries) {
    auto view = makePreview(414);
    // Not the selected tile: the large image loads a real picture and its placeholder stops animating.
    source->urls = {{0, server.url("/a.png")}, {1, "file:///etc/hostname"}};
    view->reloadData();
    EXPECT_EQ(attemptsUntilFailed(tile(*view, 1), ""), 10);
    EXPECT_EQ(view->image(1), nullptr);
}

TEST_F(PreviewResultViewTest, ADeliveredPictureSucceedsAndHidesTheAnimation) {
    // Two by two pixels of four bytes each make the 16 bytes, all 255, which is opaque white.
    source->original =
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 2, 2, std::vector<std::uint8_t>(16, 255));
    auto view = makePreview(414);
    std::vector<ResultImageStatus> changes;
    tile(*view, 0).statusDidChanged = [&](ResultImageStatus status) { changes.push_back(status); };
    view->reloadData();
    // Compares pointers, and does so without waiting: the original comes straight from the data
    // source during reloadData.
    EXPECT_EQ(view->originalImageView->image(), source->original);
    ASSERT_TRUE(runUntil([&] { return view->status(0) == ResultImageStatus::succeeded; }));
    // A single entry: the tile goes from loading to succeeded with no step reported between.
    EXPECT_EQ(changes, std::vector{ResultImageStatus::succeeded});
    ASSERT_TRUE(view->image(0));
    EXPECT_EQ(view->image(0)->pixelWidth(), 40);
    EXPECT_EQ(tile(*view, 0).imageView()->image(), view->image(0));
    EXPECT_TRUE(tile(*view, 0).loadingAnimationView()->isHidden());
    EXPECT_TRUE(tile(*view, 0).tryImageView()->isHidden());
    // The selected tile's picture is also the large one.
    EXPECT_EQ(view->imageView->imageURL(), server.url("/a.png"));
    // A wait of its own, because the large view may receive its picture later than the tile does.
    ASSERT_TRUE(runUntil([&] { return view->imageView->image() != nullptr; }));
    EXPECT_EQ(view->imageView->image()->pixelWidth(), 40);
}

// Checks the three ways the selection can be set: an index given to reloadData, a reload without
// one, which keeps the current index, and a tap, which counts only when the delegate agrees.
TEST_F(PreviewResultViewTest, SelectionFollowsReloadIndexAndApprovedTaps) {
    auto view = makePreview(414);
    view->reloadData(1);
    EXPECT_EQ(view->currentIndex, 1);
    EXPECT_EQ(view->imageView->imageURL(), server.url("/b.png"));
    view->reloadData();
    EXPECT_EQ(view->currentIndex, 1);
    EXPECT_TRUE(view->itemViews()[1]->isSelected());
    EXPECT_FALSE(view->itemViews()[0]->isSelected());

    owner->answer = false;
    tap(*view->viewWithAccessibilityIdentifier("thumbnail 0"));
    // The delegate was asked, yet nothing moved: index, large picture and didSelect all depend on
    // its answer.
    EXPECT_EQ(owner->asked, std::vector{0});
    EXPECT_TRUE(owner->selected.empty());
    EXPECT_EQ(view->currentIndex, 1);
    EXPECT_EQ(view->imageView->imageURL(), server.url("/b.png"));

    owner->answer = true;
    tap(*view->viewWithAccessibilityIdentifier("thumbnail 0"));
    EXPECT_EQ(owner->selected, std::vector{0});
    EXPECT_EQ(view->currentIndex, 0);
    EXPECT_EQ(view->imageView->imageURL(), server.url("/a.png"));
    runTurns();
    const auto mainColour = gfx::Color::rgb(252 / 255.0, 66 / 255.0, 107 / 255.0);
    EXPECT_EQ(view->itemViews()[0]->layer()->borderWidth(), 2);
    // Only the red component is compared, 252 / 255 or about 0.99, with a tolerance of 0.01.
    EXPECT_NEAR(view->itemViews()[0]->layer()->borderColor().components().red, mainColour.components().red,
                0.01);
    EXPECT_NEAR(view->itemViews()[0]->layer()->borderColor().components().alpha, 1, 0.01);
    // An unselected tile is recognised by a border colour with alpha 0, so the check looks at the
    // colour and not at the border's width.
    EXPECT_NEAR(view->itemViews()[1]->layer()->borderColor().components().alpha, 0, 0.01);
    ASSERT_TRUE(runUntil([&] { return view->imageView->image() != nullptr; }));
    EXPECT_EQ(view->imageView->image()->pixelWidth(), 40);

    view->showPreview();
    // showPreview takes no index; it reports the current one, here 0 after the approved tap.
    EXPECT_EQ(owner->previews, std::vector{0});
}

TEST_F(PreviewResultViewTest, TilesAreCentredSeventyOneOrSeventyTwoWideAndRoundedByScale) {
    struct Case {
        double width;
        double side;
        double x0;
    } cases[] = {{320, 71, 0}, {414, 72, 45}};
    for (const auto& c : cases) {
        auto view = makePreview(c.width);
        ASSERT_EQ(view->itemViews().size(), 4U);
        for (int i = 0; i < 4; ++i) {
            const gfx::Rect frame = view->itemViews()[i]->frame();
            EXPECT_EQ(frame.width(), c.side) << c.width;
            EXPECT_EQ(frame.height(), c.side) << c.width;
            EXPECT_EQ(frame.x(), c.x0 + (c.side + 12) * i) << c.width;
            EXPECT_EQ(frame.y(), (view->menuView->bounds().height() - c.side) / 2) << c.width;
            auto* button = view->viewWithAccessibilityIdentifier("thumbnail " + std::to_string(i));
            ASSERT_NE(button, nullptr);
            // The button carries its tile's index as its tag, matching the number in its
            // accessibility identifier.
            EXPECT_EQ(button->tag(), i);
        }
        EXPECT_EQ(view->itemViews()[0]->layer()->cornerRadius(), 16);
        view->removeFromSuperview();
    }
    // Set before the next preview is made. The radius is 16 at the fixture's scale of 3 and 14 at
    // scale 2.
    window().setScale(2);
    auto view = makePreview(414);
    EXPECT_EQ(view->itemViews()[0]->layer()->cornerRadius(), 14);
}

TEST_F(PreviewResultViewTest, IndicesPastTheEndAreIgnoredAndTheContainerFollowsItsAspect) {
    auto view = makePreview(414);
    view->reloadData();
    EXPECT_EQ(view->status(4), std::nullopt);
    EXPECT_EQ(view->image(4), nullptr);
    // Index 4 is one past the last tile. Both setters must leave the tiles alone, and the getters
    // above answer with nullopt and null.
    view->setStatus(ResultImageStatus::succeeded, 4);
    view->setURL(server.url("/a.png"), 4);
    EXPECT_EQ(view->itemViews().size(), 4U);

    view->setContentAspectRatio(0.5);
    EXPECT_EQ(view->aspectRatio->multiplier(), 0.5);
    const gfx::Rect frame = view->containerView->frame();
    // Guards the next check: a container that was never laid out would have a zero frame, and 0 =
    // 2 × 0 would pass.
    EXPECT_GT(frame.width(), 100);
    // The ratio is width over height, so 0.5 makes the container twice as high as wide: 200 wide
    // would be 400 high.
    EXPECT_NEAR(frame.height(), 2 * frame.width(), 1e-6);
    EXPECT_EQ(view->containerView->layer()->cornerRadius(), 16);
    EXPECT_TRUE(view->containerView->clipsToBounds());
}

} // namespace
} // namespace photos
