/*
 * The tests play bundled animations in a small view and compare what is drawn at chosen moments.
 * Time advances by hand, so two snapshots at the same animation time can be expected to match byte
 * for byte. Playback is followed through hiding, showing and the application going inactive,
 * through the inner player's frame, and through the cache that shares parsed files. Missing files
 * and images are tried as well, with the main bundle replaced for a short time.
 */
#include <foundation/AnimationView.h>
#include <foundation/KOAnimationView.h>

#include <media/AnimationCache.h>
#include <media/AnimationPlayer.h>

#include <core/Bundle.h>
#include <gfx/Image.h>
#include <ui/Application.h>
#include <ui/Layer.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace foundation {
namespace {

using testkit::Pixel;

constexpr Pixel kPink{252, 66, 107, 255};
constexpr Pixel kSky{100, 181, 246, 255};
constexpr Pixel kHill{76, 175, 80, 255};

// Both images are brought to RGBA8 first, so that differing storage formats do not count as
// differences. Sizes are compared before any row is read, and rows are compared one by one at four
// bytes a pixel, which leaves out any padding at their ends.
bool sameImage(const gfx::Image& a, const gfx::Image& b) {
    auto left = a.converted(gfx::Image::Format::RGBA8);
    auto right = b.converted(gfx::Image::Format::RGBA8);
    if (left->pixelWidth() != right->pixelWidth() || left->pixelHeight() != right->pixelHeight())
        return false;
    for (int y = 0; y < left->pixelHeight(); ++y)
        if (std::memcmp(left->row(y), right->row(y), size_t(left->pixelWidth()) * 4) != 0)
            return false;
    return true;
}

// A 100 × 100 animation view at the top left of a white 200 × 200 screen at scale 1: a canvas point of
// the app's square animations is a screen point.
class AnimationViewTest : public testkit::ScreenTest {
protected:
    // The application is made active here and again in the destructor, because a test that ends
    // early while it is inactive would leave playback paused for the next one.
    AnimationViewTest() : ScreenTest({200, 200}, 1.0) {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 200, 200});
        root->setBackgroundColor(gfx::Color::white());
        view = ui::make<KOAnimationView>(gfx::Rect{0, 0, 100, 100});
        root->addSubview(view);
        window().setRootView(root);
        ui::Application::shared().becomeActive();
        runTurns(1);
    }
    ~AnimationViewTest() override { ui::Application::shared().becomeActive(); }

    // At scale 1 points and pixels coincide, so this crop is exactly the area of the view at the
    // top left.
    std::shared_ptr<gfx::Image> area() {
        auto shot = snapshot();
        return shot->cropped({0, 0, 100, 100});
    }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<KOAnimationView> view;
};

TEST_F(AnimationViewTest, AMissingAnimationDrawsNothingShownOrHidden) {
    struct Case {
        const char* folder;
        const char* name;
    };
    // A missing file, a missing folder and empty names must all end the same way: no animation and
    // an unchanged blank area, also after hiding and showing again.
    const Case cases[] = {{"Loading", "no_such_animation"}, {"NoSuchFolder", "loading"}, {"", ""}};
    auto blank = area();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
        view->play(c.folder, c.name);
        advance(0.3);
        EXPECT_EQ(view->animationView()->animation(), nullptr);
        EXPECT_TRUE(sameImage(*area(), *blank));
        view->setHidden(true);
        advance(0.3);
        EXPECT_TRUE(sameImage(*area(), *blank));
        view->setHidden(false);
        advance(0.3);
        EXPECT_TRUE(sameImage(*area(), *blank));
    }
}

TEST_F(AnimationViewTest, HidingStopsAndShowingPlaysFromTheFirstFrame) {
    view->play("Loading", "loading");
    auto first = area();
    advance(0.5);
    auto middle = area();
    EXPECT_FALSE(sameImage(*first, *middle)) << "the arc turns";
    EXPECT_TRUE(view->animationView()->isAnimationPlaying());

    view->setHidden(true);
    EXPECT_FALSE(view->animationView()->isAnimationPlaying());
    advance(0.2);
    view->setHidden(false);
    EXPECT_TRUE(view->animationView()->isAnimationPlaying());
    // Showing restarts playback: neither the 0.5 s played before nor the 0.2 s spent hidden
    // counts. Half a second later the picture must equal the earlier middle frame.
    EXPECT_TRUE(sameImage(*area(), *first));
    advance(0.5);
    EXPECT_TRUE(sameImage(*area(), *middle));
}

TEST_F(AnimationViewTest, APlayerMadeWithAZeroFrameTakesTheBoundsAtLayout) {
    auto late = ui::make<KOAnimationView>();
    // The player is already a subview but has no size yet; it gets one only when layout runs in
    // the next turn.
    EXPECT_EQ(late->animationView()->frame(), (gfx::Rect{0, 0, 0, 0}));
    ASSERT_EQ(late->animationView()->superview(), late.get());
    root->addSubview(late);
    late->setFrame({100, 100, 100, 100});
    runTurns(1);
    EXPECT_EQ(late->animationView()->frame(), (gfx::Rect{0, 0, 100, 100}));
    // And it follows later sizes.
    late->setFrame({100, 100, 60, 40});
    runTurns(1);
    EXPECT_EQ(late->animationView()->frame(), (gfx::Rect{0, 0, 60, 40}));
}

TEST_F(AnimationViewTest, TheAppGoingInactivePausesOnTheFrameAndReturningContinues) {
    view->play("Loading", "loading");
    advance(0.25);
    auto& application = ui::Application::shared();
    application.resignActive();
    auto paused = area();
    advance(0.4);
    EXPECT_TRUE(sameImage(*area(), *paused));
    // The 0.4 s spent inactive does not count; otherwise progress would be 0.65. Another 0.25 s
    // after the return leads to 0.5, so one full run lasts a second.
    EXPECT_NEAR(view->animationView()->currentProgress(), 0.25, 1e-6);
    application.becomeActive();
    EXPECT_NEAR(view->animationView()->currentProgress(), 0.25, 1e-6);
    advance(0.25);
    EXPECT_NEAR(view->animationView()->currentProgress(), 0.5, 1e-6);
}

TEST_F(AnimationViewTest, ViewsOfOneFileShareOneParse) {
    // The cache is emptied first, so the count of one at the end can come only from the two plays
    // below.
    media::AnimationCache::shared().clear();
    auto second = ui::make<KOAnimationView>(gfx::Rect{100, 0, 100, 100});
    root->addSubview(second);
    view->play("Loading", "loading");
    second->play("Loading", "loading");
    ASSERT_NE(view->animationView()->animation(), nullptr);
    // The pointers are compared, not the contents: both views must hold the same parsed object.
    EXPECT_EQ(view->animationView()->animation(), second->animationView()->animation());
    EXPECT_EQ(media::AnimationCache::shared().count(), 1u);
}

TEST_F(AnimationViewTest, ASecondPlayReplacesTheFirstAnimation) {
    view->play("Loading", "loading");
    auto first = view->animationView()->animation();
    // The arc (radius 30 about the centre) leaves this point white; one of the two balls covers it.
    EXPECT_TRUE(pixelNear({28, 50}, testkit::white));
    view->play("Loading", "double_ball_loading");
    // The new animation has to be in place and drawn at once, as no time passes between play and
    // the pixel check.
    EXPECT_NE(view->animationView()->animation(), first);
    EXPECT_TRUE(pixelNear({28, 50}, kPink, 12));
    advance(2.5);
    EXPECT_TRUE(view->animationView()->isAnimationPlaying()) << "it loops";
    EXPECT_EQ(view->animationView()->contentMode(), ui::ContentMode::ScaleAspectFill);
}

TEST_F(AnimationViewTest, ImagesComeFromTheFoldersImagesAndTheRestDrawsWithoutThem) {
    view->play("Remove", "animation");
    // The sky and the hill are parts of the animation's images, so these two pixels show that the
    // files beside it were found.
    EXPECT_TRUE(pixelNear({20, 20}, kSky, 12));
    EXPECT_TRUE(pixelNear({50, 85}, kHill, 12));

    // The same file in a bundle without the images folder.
    testkit::TemporaryFolder bundle;
    auto original = core::Bundle::main().bundlePath();
    std::filesystem::create_directories(bundle / "Remove");
    // Only the JSON is copied, so the animation parses while its images cannot be found.
    std::filesystem::copy_file(original / "Remove/animation.json", bundle / "Remove/animation.json");
    core::Bundle::setMainBundleFolder(bundle.path());
    auto other = ui::make<KOAnimationView>(gfx::Rect{100, 0, 100, 100});
    root->addSubview(other);
    other->play("Remove", "animation");
    // The original bundle comes back before the ASSERT, which would leave the test early if it
    // failed.
    core::Bundle::setMainBundleFolder(original);
    ASSERT_NE(other->animationView()->animation(), nullptr);
    // This is canvas point (20, 20) in the second view, which starts at x = 100. It was sky blue
    // in the first view and stays white here.
    EXPECT_TRUE(pixelNear({120, 20}, testkit::white));
    // The brush dot starts at (25, 50), at 70 % over white.
    auto brush = pixelAt({125, 50});
    EXPECT_GT(brush.r, 240);
    // White has 255 in every channel. At 70 % cover, 0.3 × 255 = 76.5 of it remains, so green can
    // fall below 140 only if the dot is drawn.
    EXPECT_LT(brush.g, 140);
}

} // namespace
} // namespace foundation
