// The crop screen this area puts in the editor's crop slot at start-up, reached the way a user does: the
// editor's background sheet, its photo entry, a picked photo, then the real crop screen.
#include <photos/ImageCropViewController.h>
#include <photos/Interfaces.h>

#include <editor/BackgroundSheet.h>
#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScale.h>
#include <editor/Interfaces.h>

#include <panels/BackgroundSettingsView.h>
#include <panels/EditBackgroundView.h>
#include <panels/Interfaces.h>

#include <cutout/CutoutStyleModel.h>
#include <foundation/AspectOptionsView.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/CropImage.h>
#include <foundation/EventAnalytics.h>
#include <foundation/Interfaces.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <core/UserDefaults.h>
#include <gfx/Image.h>
#include <services/Ads.h>
#include <services/RecordingAds.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/InterfaceRegistry.h>
#include <ui/NavigationController.h>

#include <gtest/gtest.h>

#include <vector>

namespace photos {
namespace {

// Makes the standard defaults bind to a folder that outlives the single tests. The static folder
// is created on the first call and stays until the program ends, so the shared defaults never
// point into the per-test `home`, which is deleted with its fixture. The result only lets the call
// serve as a member initializer.
bool bindStandardDefaults() {
    static testkit::TemporaryFolder processHome = testkit::TemporaryFolder::asHome();
    core::UserDefaults::standard();
    return true;
}

// Builds an opaque image of one colour, four bytes a pixel in R, G, B, A order. Width is widened
// to `std::size_t` before the multiplications, so the byte count is not computed in `int`.
std::shared_ptr<gfx::Image> solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels), true);
}

// Runs the real editor and crop screen with a faked photo picker. The constructor wires the routes
// and shared services, `SetUp` opens the background sheet, and the helpers drive it from there.
// Much of what the constructor sets is process-wide, so the destructor has to undo it before the
// members go away.
class BackgroundCropRouteTest : public testkit::ScreenTest {
protected:
    BackgroundCropRouteTest() {
        editor::setEditorScale(3);
        foundation::registerInterfaces();
        editor::registerInterfaces();
        panels::registerInterfaces();
        registerInterfaces();
        editor::EditorRoutes::reset();
        registerRoutes();
        // The picker is a stand-in that hands back the fixture photo at once.
        editor::EditorRoutes::shared().photoPicker = [this](const editor::EditorRoutes::Presenter&,
                                                            const editor::EditorRoutes::PhotoPickerRequest&,
                                                            editor::EditorRoutes::PhotoPicked picked) {
            ++pickerOpenings;
            // The arguments are image, cut-out, mask and whether it is a sample. The call happens
            // before the picker route returns, so no picker screen is ever pushed in these tests.
            picked(photo, nullptr, nullptr, false);
        };
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        // Hands over the address of a member, which the destructor must withdraw before that
        // member is destroyed.
        foundation::EventAnalytics::setUserDefaults(&eventDefaults);
        core::UserDefaults::standard().setBool("kHasShowResolution", true);
    }
    ~BackgroundCropRouteTest() override {
        // History writes still running need the temporary home, which is deleted once this body
        // ends. `screen` is null if `SetUp` never got as far as creating it.
        if (screen)
            runUntil([&] { return screen->history().pendingWrites() == 0; }, 20);
        // Drops the picker lambda, which holds `this`, before the fixture is gone.
        editor::EditorRoutes::reset();
        runTurns(2);
        services::Ads::setShared(nullptr);
        foundation::EventAnalytics::setUserDefaults(nullptr);
        ui::InterfaceRegistry::shared().unregisterInterface("EditViewController");
        editor::setEditorScale(std::nullopt);
    }

    // The editor on a wide red cut-out, at the bottom of a navigation stack, with the background sheet open.
    void SetUp() override {
        screen = ui::make<editor::EditViewController>();
        // The 300 × 200 cut-out gives the canvas its starting aspect of 300 ÷ 200 = 1.5, the value
        // both tests begin from.
        screen->defaultData = cutout::CutoutStyleModel(solid(300, 200, 255, 0, 0));
        stack = ui::make<ui::NavigationController>(screen);
        stack->setNavigationBarHidden(true, false);
        present(stack);
        // Waits for the first history record, so that the editor has finished loading its document
        // before the sheet is opened on it.
        ASSERT_TRUE(runUntil([&] { return !screen->history().records().empty(); }));
        settle();
        screen->backgroundSheet().showBackgroundSettings();
        settle();
        runTurns(3);
        // The editor holds the sheet weakly. The fixture keeps a strong pointer, so the tests can
        // still inspect the sheet after the crop screen has come and gone.
        sheet = screen->backgroundSheet().backgroundSettingsView.lock();
        ASSERT_TRUE(sheet);
    }

    // The sheet's photo entry, tapped; answers the crop screen it pushed.
    ImageCropViewController* tapPhotoEntry() {
        // Scrolls without animation and lays out at once, so that the cell exists and is in place
        // when it is looked up and tapped below.
        sheet->collectionView->scrollToItem({0, 0}, ui::CollectionView::CenteredHorizontally, false);
        sheet->collectionView->layoutIfNeeded();
        auto* entry = sheet->collectionView->cellForItem({0, 0});
        if (!entry)
            return nullptr;
        tap(*entry);
        settle();
        // Null when something other than the crop screen is on top, which the tests turn into a
        // fatal failure.
        return dynamic_cast<ImageCropViewController*>(stack->topViewController());
    }
    // Taps the 1:1 item of the crop screen's aspect strip. Items without a setting are skipped,
    // and so is a setting of another type even if its aspect is 1. A missing choice is recorded as
    // a failure but does not stop the calling test.
    void chooseSquare(ImageCropViewController& crop) {
        auto& strip = *crop.aspectOptionsView;
        for (const auto& item : strip.itemViews())
            if (item->setting() && item->setting()->type == foundation::CanvasSettingType::value &&
                item->setting()->layoutAspect == 1) {
                strip.itemTapped(*item);
                settle();
                return;
            }
        ADD_FAILURE() << "no 1:1 choice";
    }
    double multiplier() const { return screen->centerViewAspect->multiplier(); }
    // Takes a point in the canvas's own coordinates and converts it to the window's before
    // sampling the rendered pixel.
    testkit::Pixel canvasPixel(gfx::Point point) {
        return pixelAt(screen->centerView->convert(point, nullptr));
    }

    // Must stay above `home`. Members are initialized in declaration order, so the standard
    // defaults are bound to the run-long folder before the per-test folder becomes the home.
    bool defaultsBound = bindStandardDefaults();
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    // Depends on `home` being declared first, since its file lies in that folder.
    core::UserDefaults eventDefaults{home.path() / "EventDefaults.json"};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
    std::shared_ptr<gfx::Image> photo = solid(400, 300, 0, 0, 255);
    int pickerOpenings = 0;
    std::shared_ptr<editor::EditViewController> screen;
    std::shared_ptr<ui::NavigationController> stack;
    std::shared_ptr<panels::BackgroundSettingsView> sheet;
};

TEST_F(BackgroundCropRouteTest, ThePhotoEntryReachesTheRealCropScreenAndASquareCropShapesTheCanvas) {
    ASSERT_NEAR(multiplier(), 1.5, 1e-9);
    auto* crop = tapPhotoEntry();
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(pickerOpenings, 1);
    EXPECT_EQ(crop->image, photo);
    // The crop screen has to start from the editor's own original aspect and current choice, not
    // from values of its own.
    EXPECT_DOUBLE_EQ(crop->originalAspect, screen->editModel().resize.originalAspect);
    EXPECT_EQ(crop->selectedAspectSetting, screen->editModel().resize.aspectSetting);

    chooseSquare(*crop);
    tap(*crop->confirmButton.lock());
    settle();
    // Back on the editor with the sheet still open; the canvas is square and shows the cut photo.
    EXPECT_EQ(stack->topViewController(), screen.get());
    EXPECT_EQ(sheet->superview(), screen->view().get());
    EXPECT_NEAR(multiplier(), 1, 1e-9);
    auto shown =
        std::dynamic_pointer_cast<foundation::CropImage>(screen->backgroundView->imageView()->image());
    ASSERT_TRUE(shown);
    // The crop keeps the uncut photo beside its rectangle; the comparison is by pointer, so a copy
    // of the photo would fail.
    EXPECT_EQ(shown->orignalImage, photo);
    ASSERT_TRUE(shown->cropRect);
    EXPECT_NEAR(shown->cropRect->width(), shown->cropRect->height(), 1);
    EXPECT_EQ(sheet->selectedImage, shown);

    // Calls the handler directly with a throwaway button. The checks above read the views and the
    // sheet; the editor's model is read only after this confirmation.
    sheet->handleConfirmButtonClick(*ui::make<ui::Button>());
    settle();
    EXPECT_EQ(screen->editModel().background.image, shown);
    EXPECT_EQ(screen->editModel().resize.aspectSetting.layoutAspect, 1);
    const double side = screen->centerView->bounds().width();
    EXPECT_DOUBLE_EQ(screen->centerView->bounds().height(), side);
    // The photo behind the layer: blue at a corner, the red layer in the middle.
    EXPECT_TRUE(testkit::near(canvasPixel({3, 3}), {0, 0, 255, 255}, 8));
    EXPECT_TRUE(testkit::near(canvasPixel({side / 2, side / 2}), {255, 0, 0, 255}, 8));
}

TEST_F(BackgroundCropRouteTest, BackingOutOfTheCropScreenLeavesTheSheetAndTheCanvas) {
    // A copy taken before the crop screen opens, to compare with the model afterwards.
    const auto document = screen->editModel().background;
    auto* crop = tapPhotoEntry();
    ASSERT_NE(crop, nullptr);
    // A choice is made before leaving, so the test shows that a changed but unconfirmed crop is
    // dropped, not merely that an untouched one is.
    chooseSquare(*crop);
    crop->back();
    settle();
    EXPECT_EQ(stack->topViewController(), screen.get());
    EXPECT_EQ(sheet->superview(), screen->view().get());
    EXPECT_NEAR(multiplier(), 1.5, 1e-9);
    EXPECT_FALSE(screen->backgroundView->imageView()->image());
    EXPECT_FALSE(sheet->selectedImage);
    EXPECT_EQ(screen->editModel().background, document);
}

} // namespace
} // namespace photos
