/*
 * Walks the crop screen from being pushed with a photo to handing its crop to the progress screen,
 * and checks the geometry, the face check, the request and the events on the way. The fixture's
 * open() pushes the screen and hooks its completion, selectRatio() and tapGenerate() act as the
 * user, and progress() finds the screen that follows. Completions end up in `results`. The photo
 * is read when the screen opens, so a test that wants another one must assign it before open().
 * The face detector is installed globally, a fake one unless a test replaces it.
 */
#include "support/AvatarScreenTest.h"

#include <avatar/AIAvatarAspectRatioListView.h>
#include <avatar/AIAvatarCropViewController.h>
#include <avatar/AIAvatarProgressViewController.h>
#include <avatar/ImageCropView.h>

#include <ai/AIAvatarGenerateButton.h>

#include <cutout/CoreMLManager.h>

#include <foundation/AlertViewController.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <media/CascadeFaceDetector.h>
#include <media/FakeFaceDetector.h>

#include <photos/CropMarqueeView.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/IndexPath.h>
#include <ui/Label.h>
#include <ui/NavigationController.h>
#include <ui/ProgressHUD.h>
#include <ui/ScrollView.h>
#include <ui/ShapeLayer.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace avatar {
namespace {

using aiservices::testsupport::GenerationOutcome;
using Strings = std::vector<std::string>;
using Crop = AIAvatarCropViewController;
using Rgb = std::array<int, 3>;

// Four quadrants: red, green (top), blue, yellow (bottom).
std::shared_ptr<gfx::Image> fourColours(int width, int height) {
    // The distinct quadrants let a test tell from a few pixels which part of the photo a crop came
    // from. Pixels are appended row by row from the top, four bytes each with full alpha.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The middle column and row belong to the right and bottom halves: in a 400 × 200
            // photo green starts at x = 200 and blue at y = 100.
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const Rgb c = !bottom ? (right ? Rgb{0, 255, 0} : Rgb{255, 0, 0})
                                  : (right ? Rgb{255, 255, 0} : Rgb{0, 0, 255});
            pixels.insert(pixels.end(), {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 255});
        }
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true);
}

Rgb rgbAt(const gfx::Image& image, int x, int y) {
    // Converting first makes the offset of four bytes per pixel hold whatever format the crop has.
    // The caller must pass a point inside the image; alpha is dropped.
    auto rgba = image.converted(gfx::Image::Format::RGBA8);
    const std::uint8_t* p = rgba->row(y) + std::size_t(x) * 4;
    return {p[0], p[1], p[2]};
}

class CropTest : public testing::AvatarScreenTest {
protected:
    void SetUp() override {
        AvatarScreenTest::SetUp();
        // The detector is shared through a static setter, so TearDown() sets it back to null;
        // otherwise it would still be installed for later tests.
        cutout::CoreMLManager::setFaceDetector(detector);
        // An empty controller at the bottom of the stack gives the looping tests something to pop
        // back to before they open the next crop screen.
        root = ui::make<ui::ViewController>();
        navigation = ui::make<ui::NavigationController>(root);
        navigation->setNavigationBarHidden(true, false);
        present(navigation);
        runTurns(2);
    }
    void TearDown() override {
        // The screens are let go before the detector is removed and the base class is torn down,
        // the reverse of the order in SetUp().
        screen.reset();
        navigation.reset();
        cutout::CoreMLManager::setFaceDetector(nullptr);
        AvatarScreenTest::TearDown();
    }

    void open(std::optional<gfx::Rect> faceRect = std::nullopt, bool isHairStyle = false,
              std::optional<std::string> prompt = std::string("a knight"),
              std::optional<std::string> style = std::string("style-3")) {
        // The style goes before the prompt here, the other way round from open()'s own parameters.
        // Both are optional strings, so a mix-up would compile.
        screen = Crop::push(*navigation, photo, std::move(style), std::move(prompt), faceRect, isHairStyle);
        screen->generateComplete = [this](AIAvatarProgressViewController& progress, Strings urls,
                                          std::shared_ptr<gfx::Image> crop, std::optional<std::string> path,
                                          int ratio) {
            // The progress screen is stored as a bare address, which does not keep it alive and
            // serves only to check its identity.
            results.push_back({&progress, std::move(urls), std::move(crop), std::move(path), ratio});
        };
        settle();
    }
    void tapGenerate() {
        tap(*screen->generateButton->generateButton);
        runTurns(2);
    }
    void selectRatio(int row) {
        auto& list = *screen->aspectRatioListView;
        // Calls the list's selection handler directly instead of touching a cell. Rows count from
        // zero while the screen's aspectRatioIndex counts from one, so row 3 gives code 4.
        list.didSelectItem(*list.collectionView(), ui::IndexPath::forItem(row, 0));
        runTurns(2);
    }
    std::shared_ptr<AIAvatarProgressViewController> progress() const {
        // The progress screen is added as a child of the crop screen, not pushed onto the
        // navigation stack, so it is looked up among the children. Null means that generation did
        // not get that far.
        for (const auto& child : screen->children())
            if (auto found = std::dynamic_pointer_cast<AIAvatarProgressViewController>(child))
                return found;
        return nullptr;
    }
    bool noFaceAlertShown() const {
        // The alert may be reported by the crop screen or by the navigation controller around it,
        // so both are asked. With nothing presented the cast gives null and the search goes on.
        for (ui::ViewController* from : {static_cast<ui::ViewController*>(screen.get()),
                                         static_cast<ui::ViewController*>(navigation.get())})
            if (dynamic_cast<foundation::AlertViewController*>(from->presentedViewController()))
                return true;
        return false;
    }
    void dismissAlert() {
        // Without a presented controller there is nothing to dismiss, and the call merely settles
        // the screen.
        if (auto* alert = navigation->presentedViewController())
            alert->dismiss(false);
        settle();
    }

    // One entry for each call of generateComplete, with its arguments in order.
    struct Result {
        AIAvatarProgressViewController* progress;
        Strings urls;
        std::shared_ptr<gfx::Image> crop;
        std::optional<std::string> path;
        int ratio;
    };
    // Finds no face until a test calls setFaces(), and counts its calls over the whole test.
    std::shared_ptr<media::FakeFaceDetector> detector{std::make_shared<media::FakeFaceDetector>()};
    // Twice as wide as high, so that a square frame has to leave out part of the width.
    std::shared_ptr<gfx::Image> photo{fourColours(400, 200)};
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<Crop> screen;
    std::vector<Result> results;
};

TEST_F(CropTest, StartsAtOneToOneAndTheFourthRatioIsCodeFour) {
    open();
    EXPECT_EQ(screen->titleLabel->text(), foundation::LanguageUtil::stringWithKey("fragment_crop_title"));
    EXPECT_EQ(screen->aspectRatioListView->selectedIndex(), 0);
    EXPECT_EQ(screen->aspectRatioListView->dataArray()[0].title, "1:1");
    // The list's selection is 0 but the code is 1, the one-based number that is sent with the
    // request.
    EXPECT_EQ(screen->aspectRatioIndex, 1);
    EXPECT_DOUBLE_EQ(screen->cropImageView->aspectRatio(), 1.0);
    const gfx::Rect frame = screen->cropImageView->marqueeView()->cropRect();
    EXPECT_NEAR(frame.width(), frame.height(), 0.01);
    snapshot(testing::snapshotFile("avatar_crop"));

    selectRatio(3);
    EXPECT_EQ(screen->aspectRatioListView->dataArray()[3].title, "9:16");
    EXPECT_EQ(screen->aspectRatioIndex, 4);
    EXPECT_NEAR(screen->aspectRatio, 9.0 / 16.0, 1e-9);
    const gfx::Rect tall = screen->cropImageView->marqueeView()->cropRect();
    EXPECT_NEAR(tall.width() / tall.height(), 9.0 / 16.0, 0.01);
    const auto crop = screen->cropImageView->croppedImage();
    ASSERT_TRUE(crop);
    // Whole pixels cannot meet the ratio exactly: at a height of 200 the width would be 112.5, and
    // 112 or 113 gives 0.56 or 0.565 against 0.5625.
    EXPECT_NEAR(double(crop->pixelWidth()) / crop->pixelHeight(), 9.0 / 16.0, 0.02);
}

TEST_F(CropTest, WithoutNeedFaceTheCropGoesToTheProgressScreenAndTheCodeOfTheTapComesBack) {
    open();
    selectRatio(3);
    tapGenerate();
    EXPECT_EQ(detector->callCount(), 0) << "no detection without needFace";
    auto shown = progress();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->view()->frame(), screen->view()->bounds());
    // Copied before the ratio changes below, so the later checks compare with what was sent at the
    // tap.
    const auto calls = service().requestCalls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_TRUE(calls[0].photo.image);
    // The request and the progress screen share one image object; the crop is not made a second
    // time for display.
    EXPECT_EQ(calls[0].photo.image, shown->image);
    EXPECT_FALSE(calls[0].photo.imageName);
    EXPECT_EQ(calls[0].count, 4);
    EXPECT_TRUE(calls[0].isFirst);
    EXPECT_EQ(calls[0].ratioIndex, 4);
    EXPECT_EQ(calls[0].prompt, "a knight");
    EXPECT_EQ(calls[0].avatarID, "style-3");
    EXPECT_FALSE(shown->gender);

    // The ratio changes while the generation runs: the completion still reports the code of the tap.
    selectRatio(1);
    EXPECT_EQ(screen->aspectRatioIndex, 2);
    // Fails the test at once if no request is pending, since the results below would then be
    // missing.
    ASSERT_TRUE(
        service().completePending(GenerationOutcome::success(Strings{"a", "b", "c", "d"}, "up/c.webp")));
    runTurns(2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].progress, shown.get());
    EXPECT_EQ(results[0].urls, (Strings{"a", "b", "c", "d"}));
    EXPECT_EQ(results[0].crop, calls[0].photo.image);
    EXPECT_EQ(results[0].path, std::optional<std::string>("up/c.webp"));
    // Still 4 from the tap on row 3, although the screen itself has moved on to code 2.
    EXPECT_EQ(results[0].ratio, 4);
    EXPECT_EQ(progress(), shown) << "the progress screen stays: closing it is the closure's business";
}

TEST_F(CropTest, NeedFaceChecksTheCropTwicePerTapAndWithoutAFaceShowsTheAlert) {
    open();
    screen->needFace = true;
    tapGenerate();
    // The first check finds no face and stops the tap there, so the second detection does not take
    // place.
    EXPECT_EQ(detector->callCount(), 1);
    EXPECT_TRUE(noFaceAlertShown());
    EXPECT_FALSE(progress());
    EXPECT_TRUE(clients.empty());
    dismissAlert();

    detector->setFaces({gfx::Rect{10, 10, 40, 40}});
    tapGenerate();
    // The count runs on from the first tap: one call then, two for this one, three in total.
    EXPECT_EQ(detector->callCount(), 1 + 2) << "the check, then generate";
    EXPECT_FALSE(noFaceAlertShown());
    EXPECT_TRUE(progress());
}

TEST_F(CropTest, OfflineOnlyTheToastAndAnIncompleteStyleDoesNothing) {
    open();
    testing::setReachable(false);
    tapGenerate();
    EXPECT_FALSE(progress());
    auto hud = ui::ProgressHUD::current();
    ASSERT_TRUE(ui::ProgressHUD::isVisible() && hud);
    EXPECT_EQ(hud->status(), foundation::LanguageUtil::stringWithKey("network_unavailable_topic"));
    // The tap is turned away before its click event is logged.
    EXPECT_TRUE(contents("AvatarButtonClick").empty());
    // The toast and the lost connection are both undone here, so that in the loop below the
    // incomplete style is the one reason left for nothing to happen.
    ui::ProgressHUD::dismiss();
    testing::setReachable(true);

    // Round 0 leaves out the prompt and keeps the style, round 1 does the opposite; either gap
    // alone is enough to stop generation.
    for (int missing = 0; missing < 2; ++missing) {
        navigation->popToRootViewController(false);
        settle();
        open(std::nullopt, false, missing == 0 ? std::nullopt : std::optional<std::string>("p"),
             missing == 1 ? std::nullopt : std::optional<std::string>("s"));
        // Called directly, so the guard being tested is the one in generate() itself, without
        // going through the button.
        screen->generate();
        runTurns(2);
        EXPECT_FALSE(progress()) << missing;
        EXPECT_FALSE(ui::ProgressHUD::isVisible()) << missing;
    }
    EXPECT_TRUE(clients.empty());
}

// The hair flag chooses the family of events and logReplace adds a second click entry. Unset and
// false both log Crop_Generate alone, as the first and third cases show.
TEST_F(CropTest, EventsFollowTheFlow) {
    struct Case {
        bool isHairStyle;
        std::optional<bool> logReplace;
        std::string click;
        Strings contents;
        std::string page;
    };
    const Case cases[] = {
        {false, std::nullopt, "AvatarButtonClick", {"Crop_Generate"}, "AvatarPV"},
        {false, true, "AvatarButtonClick", {"Crop_Generate", "Avatar_Replace"}, "AvatarPV"},
        {true, false, "HairButtonClick", {"Crop_Generate"}, "HairPV"},
        {true, true, "HairButtonClick", {"Crop_Generate", "Hair_Replace"}, "HairPV"},
    };
    for (const Case& c : cases) {
        // Events and page-view state left by the previous case are cleared before the next screen
        // opens; otherwise they would mix with the lists compared below.
        analytics.take();
        foundation::AvatarPV::resetPageViews();
        foundation::HairPV::resetPageViews();
        navigation->popToRootViewController(false);
        settle();
        open(std::nullopt, c.isHairStyle);
        // Set after opening but before the tap, because the tap is what logs the click events that
        // depend on it.
        screen->logReplace = c.logReplace;
        tapGenerate();
        EXPECT_EQ(contents(c.click), c.contents) << c.click;
        // CropPage comes from opening the screen and ProcessPage from the progress screen, so
        // their order follows the user's path.
        EXPECT_EQ(contents(c.page), (Strings{"CropPage", "ProcessPage"})) << c.page;
    }
}

TEST_F(CropTest, TheCropIsThePartInTheFrame) {
    open();
    // A 2 : 1 photo in a square frame: its middle half.
    auto rect = screen->cropImageView->cropPixelRect();
    ASSERT_TRUE(rect);
    // The square takes the full height of 200, which leaves 400 - 200 = 200 columns to share
    // between the sides: 100 on the left and 100 on the right.
    EXPECT_NEAR(rect->x(), 100, 1);
    EXPECT_NEAR(rect->y(), 0, 1);
    EXPECT_NEAR(rect->width(), 200, 1);
    EXPECT_NEAR(rect->height(), 200, 1);
    auto crop = screen->cropImageView->croppedImage();
    ASSERT_TRUE(crop);
    EXPECT_NEAR(crop->pixelWidth(), 200, 1);
    EXPECT_NEAR(crop->pixelHeight(), 200, 1);
    const int w = crop->pixelWidth(), h = crop->pixelHeight();
    // The samples lie a few pixels inside the corners, so the rounding of one pixel allowed above
    // cannot move them off the crop or into another quadrant.
    EXPECT_EQ(rgbAt(*crop, 2, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(*crop, w - 3, 2), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgbAt(*crop, 2, h - 3), (Rgb{0, 0, 255}));
    EXPECT_EQ(rgbAt(*crop, w - 3, h - 3), (Rgb{255, 255, 0}));
    // The colour edges at the photo's middle fall on the crop's middle.
    EXPECT_NE(rgbAt(*crop, w / 2 - 2, 2), rgbAt(*crop, w / 2 + 1, 2));
    // The frame is drawn in the accent colour.
    EXPECT_EQ(screen->cropImageView->marqueeView()->lineLayer()->strokeColor(),
              foundation::ColorUtilities::mainColor());
}

TEST_F(CropTest, AFaceRectangleIsGrownToTheRatioAndStartsTheFrame) {
    // Replaced before open(), which passes the photo on. In this one the green quadrant covers x
    // from 200 and y below 200.
    photo = fourColours(400, 400);
    // 80 × 40 about (290, 90): grown to 80 × 80 about the same centre, inside the red-green border.
    open(gfx::Rect{250, 70, 80, 40});
    auto rect = screen->cropImageView->cropPixelRect();
    ASSERT_TRUE(rect);
    EXPECT_NEAR(rect->x(), 250, 1);
    // The centre stays at y = 70 + 20 = 90, so a height of 80 starts at 90 - 40 = 50. The frame
    // then spans 250 to 330 by 50 to 130, wholly in green, which is why both samples below expect
    // it.
    EXPECT_NEAR(rect->y(), 50, 1);
    EXPECT_NEAR(rect->width(), 80, 1);
    EXPECT_NEAR(rect->height(), 80, 1);
    auto crop = screen->cropImageView->croppedImage();
    ASSERT_TRUE(crop);
    EXPECT_EQ(rgbAt(*crop, 1, 1), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgbAt(*crop, crop->pixelWidth() - 2, crop->pixelHeight() - 2), (Rgb{0, 255, 0}));
}

TEST(GrownToAspect, LengthensTheShortSideAboutTheCentre) {
    struct Case {
        gfx::Rect rect;
        double aspect;
        gfx::Rect grown;
    };
    const Case cases[] = {
        {{10, 20, 100, 50}, 1.0, {10, -5, 100, 100}},
        {{10, 20, 50, 100}, 1.0, {-15, 20, 100, 100}},
        {{0, 0, 90, 160}, 9.0 / 16.0, {0, 0, 90, 160}},
        {{0, 0, 100, 100}, 16.0 / 9.0, {-38.888888888888886, 0, 177.77777777777777, 100}},
    };
    for (const Case& c : cases) {
        const gfx::Rect grown = grownToAspect(c.rect, c.aspect);
        EXPECT_NEAR(grown.x(), c.grown.x(), 1e-9);
        EXPECT_NEAR(grown.y(), c.grown.y(), 1e-9);
        // In the last case the width becomes 100 × 16 / 9 = 177.78, and half of the added 77.78
        // puts x at -38.89.
        EXPECT_NEAR(grown.width(), c.grown.width(), 1e-9);
        EXPECT_NEAR(grown.height(), c.grown.height(), 1e-9);
    }
}

TEST_F(CropTest, TheRealDetectorPassesAPortraitAndStopsABlankPhoto) {
    const std::filesystem::path astronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
    // The portrait comes from an installed package; without it the test fails here and is not
    // skipped.
    ASSERT_TRUE(std::filesystem::exists(astronaut)) << "python3-skimage provides the portrait";
    // Takes the place of the fixture's fake for this test alone; TearDown() clears it as well.
    cutout::CoreMLManager::setFaceDetector(std::make_shared<media::CascadeFaceDetector>());
    auto decoded = gfx::ImageDecoder::decodeFile(astronaut);
    ASSERT_TRUE(decoded);

    struct Case {
        std::shared_ptr<gfx::Image> photo;
        bool passes;
    };
    const Case cases[] = {{*decoded, true}, {testing::solid(512, 512, 200, 200, 200), false}};
    for (const Case& c : cases) {
        navigation->popToRootViewController(false);
        settle();
        // Must come before open(), which hands over whatever photo the fixture holds at that
        // moment.
        photo = c.photo;
        open();
        screen->needFace = true;
        tapGenerate();
        EXPECT_EQ(progress() != nullptr, c.passes);
        // Together with the line before, this requires one outcome and rules out the other: a
        // progress screen without an alert, or an alert without a progress screen.
        EXPECT_EQ(noFaceAlertShown(), !c.passes);
        if (noFaceAlertShown())
            dismissAlert();
    }
}

} // namespace
} // namespace avatar
