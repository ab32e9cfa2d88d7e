// The shape cutout screen on the headless host: choosing, placing and confirming a shape, cancelling,
// reopening a stored result, and the cutout screen taking the result.
#include "support/CutoutScreenFixture.h"

#include <cutout/CutoutShapeController.h>
#include <cutout/CutoutShapeView.h>
#include <cutout/ShapeMenuView.h>
#include <cutout/ShapeStore.h>
#include <cutout/ShapeTransform.h>

#include <foundation/BaseNavigationController.h>
#include <foundation/testing/ProgramConfig.h>

#include <core/Bundle.h>
#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <host/HeadlessHost.h>

#include <ui/NavigationController.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace cutout {
namespace {

using namespace cutout::screentest;
namespace fs = std::filesystem;

// Built before the suite's set-up runs, which copies the shape files into the documents directory
// and writes the flags.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

class ShapeScreenTest : public CutoutScreenTest {
protected:
    // Runs once, ahead of the first test and its constructor, so the tests share the files and
    // flags made here. The order matters for the resource host too: the constructor's value has to
    // come after the fallback.
    static void SetUpTestSuite() {
        // The program's configuration, with nothing to reach: no remote configuration, no list host.
        // Its failed remote fetch points the resource host at the fallback: let that land before the
        // tests point it at their own host.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
        // The built-in shapes, copied as the app does at launch.
        const fs::path shapes = core::FileManager::documentsDirectory() / "Cutout" / "Shape";
        fs::create_directories(shapes);
        for (int i = 1; i <= 32; ++i) {
            const std::string name = "shape_basic_" + std::to_string(i);
            // The lookup gives nothing for a name the bundle does not have, so the copy runs just
            // for files that were found.
            if (auto source = core::Bundle::main().path(name, "svg", "Shape/Basic"))
                fs::copy_file(*source, shapes / (name + ".svg"), fs::copy_options::overwrite_existing);
            core::UserDefaults::standard().setBool(ShapeStore::flagKey(name), true);
        }
    }

    // Runs before each test, after the suite's set-up, so each starts with this resource host
    // whatever was stored before.
    ShapeScreenTest() {
        core::UserDefaults::standard().setString("kResourceHost", "http://127.0.0.1:9/res/");
    }

    // The shape screen alone on a navigation stack over a plain screen.
    std::shared_ptr<CutoutShapeController> openShapeScreen(std::optional<CutoutShapeStyleModel> data) {
        auto shapeScreen = ui::make<CutoutShapeController>();
        // The stored shape, if there is one, is passed before the screen is pushed, so it is there
        // when the view is built.
        shapeScreen->setData(std::move(data));
        shapeScreen->doneHandle = [this](const CutoutShapeStyleModel& result) {
            shapeResults.push_back(result);
            // Combined with the earlier value, so one delivery off the main thread leaves the flag
            // false for the rest of the test.
            doneOnMainThread = doneOnMainThread && core::RunLoop::isMainThread();
        };
        // Opening a second screen in the same test replaces this member with a new stack.
        navigation = ui::make<foundation::BaseNavigationController>(presenter);
        present(navigation);
        navigation->pushViewController(shapeScreen, false);
        settle();
        return shapeScreen;
    }

    // Starts the confirm and waits until shapeResults holds the given number of entries. The list
    // grows over a test, so a second confirm has to ask for 2, or the first result would satisfy
    // the wait at once. The parameter hides the fixture's own results list here.
    bool confirm(CutoutShapeController& shapeScreen, std::size_t results = 1) {
        shapeScreen.ensureAction();
        return runUntil([&] { return shapeResults.size() >= results; }, 20);
    }

    // Fills the model in field order: id, placement, picture, mask. The mask is left null, and an
    // empty id stands for no chosen shape.
    static CutoutShapeStyleModel shapeData(std::shared_ptr<gfx::Image> picture, std::string id = {},
                                           gfx::AffineTransform trans = {}) {
        return {std::move(id), trans, std::move(picture), nullptr};
    }

    std::shared_ptr<ui::NavigationController> navigation;
    std::vector<CutoutShapeStyleModel> shapeResults;
};

TEST_F(ShapeScreenTest, ConfirmWithoutAShapeGivesThePhotoTrimmedAndNoMask) {
    auto shapeScreen =
        openShapeScreen(shapeData(photo({400, 300}, gfx::Color::rgb(1, 0, 0), gfx::Color::rgb(0, 0, 1), 1)));
    ASSERT_TRUE(confirm(*shapeScreen));
    runTurns(2);
    ASSERT_EQ(shapeResults.size(), 1u);
    const auto& result = shapeResults[0];
    EXPECT_EQ(result.id, "");
    // No shape was chosen, so there is nothing to make a mask from, and the id stays empty as
    // well.
    EXPECT_EQ(result.maskImage, nullptr);
    ASSERT_TRUE(result.image);
    // The photo is opaque up to its edges, so trimming takes nothing away.
    EXPECT_EQ(result.image->size(), (gfx::Size{400, 300}));
    EXPECT_TRUE(doneOnMainThread);
    // The loading cover is gone and the screen stays.
    EXPECT_EQ(navigation->topViewController(), shapeScreen.get());
}

TEST_F(ShapeScreenTest, ConfirmRightAfterChoosingAShapeGivesTheIdentityAndTheShapesCutOut) {
    auto shapeScreen =
        openShapeScreen(shapeData(photo({400, 400}, gfx::Color::rgb(1, 0, 0), gfx::Color::rgb(1, 0, 0), 1)));
    // The shape's document and mask are made off the main queue: the confirm waits for them.
    shapeScreen->menuView().selectItem("shape_basic_3", true);
    ASSERT_TRUE(confirm(*shapeScreen));
    ASSERT_TRUE(shapeScreen->shapeView().maskImage());
    const auto& result = shapeResults[0];
    EXPECT_EQ(result.id, "shape_basic_3");
    // The shape was not moved after it was chosen, so its placement is still the identity.
    EXPECT_TRUE(result.trans.isIdentity());
    ASSERT_TRUE(result.maskImage);
    EXPECT_EQ(result.maskImage->size(), (gfx::Size{512, 512}));
    // The rounded square fills 0.96 of its 0.7 share of the photo: trimmed to about 269 pixels.
    ASSERT_TRUE(result.image);
    // 400 * 0.7 * 0.96 = 268.8. The tolerance of 3 pixels allows for soft edges and rounding to
    // whole pixels.
    EXPECT_NEAR(result.image->size().width, 400 * 0.7 * 0.96, 3);
    EXPECT_NEAR(result.image->size().height, 400 * 0.7 * 0.96, 3);
}

TEST_F(ShapeScreenTest, MovePinchAndRotationCombineAndAStoredPlacementComesBack) {
    auto shapeScreen =
        openShapeScreen(shapeData(photo({400, 300}, gfx::Color::rgb(1, 0, 0), gfx::Color::rgb(0, 0, 1), 1)));
    shapeScreen->menuView().selectItem("shape_basic_1", true);
    // The motion below has to act on a shape that is ready, so the test waits for its mask first.
    ASSERT_TRUE(runUntil([&] { return shapeScreen->shapeView().maskImage() != nullptr; }));
    // Starting at the centre keeps the parts of the motion apart. Scaling and turning about that
    // point shift nothing by themselves, so the move can be read off as 30 and -20.
    const gfx::Point centre =
        shapeScreen->bitmapView().convert(shapeScreen->bitmapView().bounds().center(), nullptr);
    host::HeadlessHost::TwoFingerMotion motion;
    motion.from = centre;
    motion.to = {centre.x + 30, centre.y - 20};
    motion.scale = 1.5;
    motion.angle = 0.5;
    host().twoFingerMotion(motion);
    settle();
    // The combined matrix is split back into scale, angle and offset. The tolerances are loose
    // because a gesture may lose a little at its start.
    const auto placement = ShapeTransform::placementOf(shapeScreen->transform().composed());
    EXPECT_NEAR(placement.sx, 1.5, 0.05);
    EXPECT_NEAR(placement.angle, 0.5, 0.05);
    EXPECT_NEAR(placement.tx, 30, 3);
    EXPECT_NEAR(placement.ty, -20, 3);
    // The view has to use the combined matrix exactly as it is, since this is what the user sees.
    EXPECT_EQ(shapeScreen->shapeView().trans(), shapeScreen->transform().composed());

    ASSERT_TRUE(confirm(*shapeScreen));
    // A copy, so the stored result does not depend on what later happens to the list.
    const CutoutShapeStyleModel stored = shapeResults[0];
    EXPECT_EQ(stored.id, "shape_basic_1");

    // Reopened with the stored result: the same shape and placement.
    auto again = openShapeScreen(shapeData(
        photo({400, 300}, gfx::Color::rgb(1, 0, 0), gfx::Color::rgb(0, 0, 1), 1), stored.id, stored.trans));
    // The menu must show the stored shape as soon as the screen is open. The mask is made later
    // and is waited for separately.
    ASSERT_TRUE(again->menuView().selectShape());
    EXPECT_EQ(again->menuView().selectShape()->packageID, "shape_basic_1");
    EXPECT_TRUE(runUntil([&] { return again->shapeView().maskImage() != nullptr; }));
    const gfx::AffineTransform restored = again->shapeView().trans();
    // All six matrix entries are compared, with room for rounding alone: storing and reopening
    // must not change the placement.
    for (auto [got, want] : {std::pair{restored.a, stored.trans.a},
                             {restored.b, stored.trans.b},
                             {restored.c, stored.trans.c},
                             {restored.d, stored.trans.d},
                             {restored.tx, stored.trans.tx},
                             {restored.ty, stored.trans.ty}})
        EXPECT_NEAR(got, want, 1e-6);
}

TEST_F(ShapeScreenTest, TheCutoutScreenOpensTheToolAndTakesItsResultWhileCancelChangesNothing) {
    auto opened = open(model({400, 300}));
    choose(CutoutMenuType::shape);
    settle();
    auto* shapeScreen =
        dynamic_cast<CutoutShapeController*>(opened->navigationController()->topViewController());
    ASSERT_TRUE(shapeScreen);
    // The tool works on the cutout screen's original photo, not on an already masked picture.
    EXPECT_EQ(shapeScreen->image(), opened->originalImage());
    // Cancel: back to the cutout screen, nothing delivered.
    shapeScreen->closeAction();
    settle();
    EXPECT_EQ(opened->navigationController()->topViewController(), opened.get());
    EXPECT_TRUE(results.empty());

    choose(CutoutMenuType::shape);
    settle();
    // Looked up again because cancelling took the first shape screen off the stack, and the old
    // pointer must not be used.
    shapeScreen = dynamic_cast<CutoutShapeController*>(opened->navigationController()->topViewController());
    ASSERT_TRUE(shapeScreen);
    shapeScreen->menuView().selectItem("shape_basic_2", true);
    shapeScreen->ensureAction();
    // This is the cutout screen's own result list, not shapeResults. A confirm in the tool has to
    // pass through the cutout screen to get here.
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }, 20));
    runTurns(2);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].shape);
    EXPECT_EQ(results[0].shape->id, "shape_basic_2");
    // Checked ahead of the comparison below, because two null masks would also count as equal.
    EXPECT_TRUE(results[0].maskImage);
    // Mask and picture are the same objects the tool delivered: the cutout screen passes them on
    // without rendering them again.
    EXPECT_EQ(results[0].maskImage, results[0].shape->maskImage);
    EXPECT_EQ(results[0].saveImage, results[0].shape->image);
    EXPECT_TRUE(opened->isRefreshData());
    EXPECT_TRUE(doneOnMainThread);
}

} // namespace
} // namespace cutout
