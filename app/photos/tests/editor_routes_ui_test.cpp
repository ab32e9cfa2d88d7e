// The editor's slots this area fills at start-up, driven through the editor's routes: the custom-ratio
// dialog from the real editor's canvas options, and the photo picker pushed on the editor's stack.
#include <photos/CustomAspectViewController.h>
#include <photos/Interfaces.h>
#include <photos/PhotoPickerViewController.h>

#include <editor/AspectSettingsView.h>
#include <editor/CanvasAspectPanel.h>
#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScale.h>
#include <editor/Interfaces.h>

#include <cutout/CutoutStyleModel.h>
#include <foundation/AspectOptionsView.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/EventAnalytics.h>
#include <foundation/Interfaces.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <core/UserDefaults.h>
#include <gfx/Image.h>
#include <media/FakePhotoAuthorizer.h>
#include <media/FolderImageManager.h>
#include <media/ImageManager.h>
#include <media/PhotoLibrary.h>
#include <services/Ads.h>
#include <services/RecordingAds.h>
#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/InterfaceRegistry.h>
#include <ui/NavigationController.h>
#include <ui/ProgressHUD.h>
#include <ui/TextField.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace photos {
namespace {

// The standard defaults are bound to the home of their first use: give them one for the whole run.
bool bindStandardDefaults() {
    // Static, so that the folder is still there for later tests; it has to exist before the call
    // below makes the defaults.
    static testkit::TemporaryFolder processHome = testkit::TemporaryFolder::asHome();
    core::UserDefaults::standard();
    return true;
}

// Fills each byte with 180, alpha included, so the image is a partly transparent grey. These tests
// compare images by pointer or presence, not by colour.
std::shared_ptr<gfx::Image> solid(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 180);
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels), true);
}

// Common ground for the route tests: registers the areas' interfaces, lets this area fill the
// editor's slots, and replaces ads, analytics and event defaults with ones the test owns. The
// dialog and picker fixtures build on it. Its settings are process-wide, so the destructor puts
// them back for the next test.
class PhotosEditorRoutesTest : public testkit::ScreenTest {
protected:
    PhotosEditorRoutesTest() {
        editor::setEditorScale(3);
        foundation::registerInterfaces();
        editor::registerInterfaces();
        registerInterfaces();
        // Emptied first, so that whatever the tests find in the slots was put there by
        // `registerRoutes`.
        editor::EditorRoutes::reset();
        registerRoutes();
        // The local ad service never fills; a filled banner keeps the screens off the ad failure path.
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        // The service gets a plain pointer to a member; the destructor clears it while the member
        // still exists.
        foundation::EventAnalytics::setUserDefaults(&eventDefaults);
    }
    ~PhotosEditorRoutesTest() override {
        // Lets the editor's history finish writing before the temporary home is removed. The
        // picker tests never create `screen`, hence the check.
        if (screen)
            runUntil([&] { return screen->history().pendingWrites() == 0; }, 20);
        ui::ProgressHUD::dismiss();
        // The hooks are static and may hold lambdas that refer to a finished test's local
        // variables, so they must not survive into the next test.
        PhotoPickerViewController::hooks() = {};
        editor::EditorRoutes::reset();
        runTurns(2);
        services::Ads::setShared(nullptr);
        foundation::EventAnalytics::setUserDefaults(nullptr);
        ui::InterfaceRegistry::shared().unregisterInterface("EditViewController");
        editor::setEditorScale(std::nullopt);
    }

    // Comes before `home` on purpose: in declaration order the shared defaults are bound first,
    // and the per-test folder becomes the home afterwards.
    bool defaultsBound = bindStandardDefaults();
    testkit::TemporaryFolder home = testkit::TemporaryFolder::asHome();
    core::UserDefaults eventDefaults{home.path() / "EventDefaults.json"};
    // The editor's events stay in memory.
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
    std::shared_ptr<editor::EditViewController> screen;
};

// ---- The custom-ratio dialog, from the editor's canvas options ------------------------------------------

class CustomRatioRouteTest : public PhotosEditorRoutesTest {
protected:
    // Opens the editor on a square cut-out, so the canvas starts at aspect 1, then opens the
    // canvas options and finds their panel and strip. The fatal checks here keep the tests from
    // running with null pointers.
    void SetUp() override {
        screen = ui::make<editor::EditViewController>();
        screen->defaultData = cutout::CutoutStyleModel(solid(300, 300));
        present(screen);
        // The first history record marks the document as loaded; the options are opened only after
        // that.
        ASSERT_TRUE(runUntil([&] { return !screen->history().records().empty(); }));
        settle();
        screen->aspectPanel().showCanvasSettings();
        settle();
        // The panel is looked up by type among the editor's direct subviews. `found` keeps it
        // alive for the fixture.
        for (const auto& view : screen->view()->subviews())
            if (auto found = std::dynamic_pointer_cast<editor::AspectSettingsView>(view))
                panel = found;
        ASSERT_TRUE(panel);
        // The panel holds its strip weakly, so the lock can come back null; the next check covers
        // that and a strip without a custom item.
        strip = panel->aspectOptionsView.lock();
        ASSERT_TRUE(strip && strip->customSettingView());
    }

    // Taps the strip's custom item; answers the dialog it presented.
    CustomAspectViewController* openDialog() {
        // Goes through the strip's own tap handler, so the request travels from panel to editor to
        // route as it would for a finger.
        strip->itemTapped(*strip->customSettingView());
        settle();
        // Null when nothing is presented or when it is not the ratio dialog.
        return dynamic_cast<CustomAspectViewController*>(screen->presentedViewController());
    }
    double multiplier() const { return screen->centerViewAspect->multiplier(); }

    std::shared_ptr<editor::AspectSettingsView> panel;
    std::shared_ptr<foundation::AspectOptionsView> strip;
};

TEST_F(CustomRatioRouteTest, TheCustomItemPresentsTheDialogAndAConfirmedRatioShapesTheCanvas) {
    const auto selectedBefore = strip->selectedSetting();
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Opening the dialog must not select the custom item yet; the selection moves only once a
    // ratio has been confirmed.
    EXPECT_EQ(strip->selectedSetting(), selectedBefore);
    dialog->leftTextField->setText("2");
    dialog->rightTextField->setText("1");
    tap(*dialog->confirmButton.lock());
    settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // 2 ÷ 1 = 2 has to arrive in three places: the canvas constraint, the panel's stored custom
    // aspect, and the strip's selection.
    EXPECT_DOUBLE_EQ(multiplier(), 2);
    EXPECT_DOUBLE_EQ(panel->customAspect(), 2);
    EXPECT_EQ(strip->selectedSetting(), strip->customSettingView());
}

TEST_F(CustomRatioRouteTest, ACancelledDialogLeavesTheCanvasAndTheSelection) {
    const auto selectedBefore = strip->selectedSetting();
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Leaves a valid 2:1 in the fields, so the cancel has something to discard and the canvas
    // staying at 1 means something.
    dialog->leftTextField->setText("2");
    tap(*dialog->cancelButton.lock());
    settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_DOUBLE_EQ(multiplier(), 1);
    EXPECT_EQ(strip->selectedSetting(), selectedBefore);
}

// ---- The photo picker, pushed on the editor's stack ------------------------------------------------------

struct Picked {
    // Filled from the route's completion. `cutout` and `mask` stay null unless a cut-out was made
    // for the picked photo.
    std::shared_ptr<gfx::Image> image, cutout, mask;
    bool isSample{false};
};

// Pushes the real picker over a plain screen that stands for the editor. Its photo library is an
// empty temporary folder with access granted, so the picks in these tests come from the built-in
// samples.
class PhotoPickerRouteTest : public PhotosEditorRoutesTest {
protected:
    // The picker's thumbnails come from the default image manager: one of the test's own, gone with the
    // test, so that no loader thread of it outlives the program's statics.
    PhotoPickerRouteTest() {
        // The answer is set before the library is created, so access is already granted when the
        // picker first asks.
        authorizer->setAnswer(media::PhotoAuthorizationStatus::Authorized);
        media::ImageManager::setDefaultManager(std::make_shared<media::FolderImageManager>(
            media::PhotoLibrary::create(photoRoot.path(), authorizer)));
    }
    // Runs ahead of the base destructor and of the members' destruction, so the default manager is
    // withdrawn while its folder still exists.
    ~PhotoPickerRouteTest() override { media::ImageManager::setDefaultManager(nullptr); }

    testkit::TemporaryFolder photoRoot;
    std::shared_ptr<media::FakePhotoAuthorizer> authorizer = std::make_shared<media::FakePhotoAuthorizer>();
    // A stand-in editor at the bottom of a navigation stack, and the picker the route pushed over it.
    PhotoPickerViewController* openPicker(const editor::EditorRoutes::PhotoPickerRequest& request) {
        editorScreen = ui::make<ui::ViewController>();
        navigation = ui::make<ui::NavigationController>(editorScreen);
        navigation->setNavigationBarHidden(true, false);
        present(navigation);
        editor::EditorRoutes::shared().photoPicker(editorScreen, request,
                                                   [this](auto image, auto cutout, auto mask, bool isSample) {
                                                       // Appends instead of overwriting, so a test can
                                                       // notice a pick that is delivered twice.
                                                       picks.push_back({image, cutout, mask, isSample});
                                                   });
        settle();
        auto* picker = dynamic_cast<PhotoPickerViewController*>(navigation->topViewController());
        // Loading goes on after the push. Waiting here lets the tests read the samples and select
        // an item at once.
        if (picker)
            runUntil([&] { return picker->isFinishedLoad(); });
        settle();
        return picker;
    }

    std::shared_ptr<ui::ViewController> editorScreen;
    std::shared_ptr<ui::NavigationController> navigation;
    std::vector<Picked> picks;
};

TEST_F(PhotoPickerRouteTest, ThePickerTakesTheEditorsSettingsAndHandsBackTheSamplePicked) {
    editor::EditorRoutes::PhotoPickerRequest request;
    request.from = foundation::OperationEntry::canvas;
    // The request carries the sample set as a plain integer; the route turns it back into a
    // `SampleType`.
    request.sampleType = int(SampleType::normal);
    auto* picker = openPicker(request);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 2U);
    EXPECT_EQ(picker->from, foundation::OperationEntry::canvas);
    EXPECT_EQ(picker->sampleType, SampleType::normal);
    EXPECT_FALSE(picker->aiCutout);
    EXPECT_EQ(picker->cartoon, std::nullopt);
    ASSERT_FALSE(picker->builtInImages().empty());

    picker->selectItem(1);
    // The pick may arrive some turns after the selection, so the test waits for it before looking
    // at the result.
    ASSERT_TRUE(runUntil([&] { return !picks.empty(); }));
    ASSERT_EQ(picks.size(), 1U);
    ASSERT_TRUE(picks[0].image);
    EXPECT_TRUE(picks[0].isSample);
    EXPECT_EQ(picks[0].cutout, nullptr);
    EXPECT_EQ(picks[0].mask, nullptr);
}

TEST_F(PhotoPickerRouteTest, AnAutomaticCutOutComesBackWithItsMask) {
    // Two separate images, so the pointer comparisons at the end would catch a swap of cut-out and
    // mask.
    auto cut = solid(20, 20), mask = solid(20, 20);
    PhotoPickerViewController::hooks().makeQuickCutout =
        [&](PhotoPickerViewController::Image,
            std::function<void(PhotoPickerViewController::Image, PhotoPickerViewController::Image)>
                complete) {
            // Completes before the hook has returned its screen, so the picker must cope with a
            // result that arrives before it has a controller to show.
            complete(cut, mask);
            return ui::make<ui::ViewController>();
        };
    editor::EditorRoutes::PhotoPickerRequest request;
    request.aiCutout = true;
    request.cartoon = "";
    request.sampleType = int(SampleType::cartoon);
    auto* picker = openPicker(request);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->aiCutout);
    EXPECT_EQ(picker->cartoon, "");
    EXPECT_EQ(picker->sampleType, SampleType::cartoon);

    picker->selectItem(1);
    ASSERT_TRUE(runUntil([&] { return !picks.empty(); }));
    EXPECT_EQ(picks[0].cutout, cut);
    EXPECT_EQ(picks[0].mask, mask);
    EXPECT_TRUE(picks[0].isSample);
}

TEST_F(PhotoPickerRouteTest, BackIsNoPickAndAnUnknownSampleSetShowsNone) {
    editor::EditorRoutes::PhotoPickerRequest request;
    // No sample set has this number. The route has to map it to `none` and still open the picker,
    // with no samples in it.
    request.sampleType = 42;
    auto* picker = openPicker(request);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->sampleType, SampleType::none);
    EXPECT_TRUE(picker->builtInImages().empty());
    picker->backButtonClick();
    settle();
    // Gives a late completion a chance to run, so that the empty list below really means no pick.
    runTurns(2);
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(navigation->topViewController(), editorScreen.get());
}

// The route needs a navigation stack to push on. Without one it does nothing: it neither presents
// the picker modally nor calls the completion.
TEST_F(PhotosEditorRoutesTest, AnEditorOffAnyNavigationStackGetsNoPicker) {
    auto lone = ui::make<ui::ViewController>();
    present(lone);
    bool picked = false;
    editor::EditorRoutes::shared().photoPicker(lone, {}, [&](auto, auto, auto, bool) { picked = true; });
    settle();
    EXPECT_EQ(lone->presentedViewController(), nullptr);
    EXPECT_FALSE(picked);
}

} // namespace
} // namespace photos
