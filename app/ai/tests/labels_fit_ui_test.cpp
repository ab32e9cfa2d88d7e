// Every title of the AI screens shows whole in each language that has its own texts: each screen with a
// button title of its own is opened in each of its states that changes one.
#include "support/AIScreenTest.h"
#include "support/ProgramConfig.h"

#include <ai/AIAvatarResultViewController.h>
#include <ai/CartoonHandleStatus.h>
#include <ai/CartoonResultViewController.h>
#include <ai/RemoveObjectsMaskGuideViewController.h>
#include <ai/RemoveObjectsViewController.h>
#include <ai/background/AIBackgroundPromptEditPresent.h>
#include <ai/background/AIBackgroundPromptEditViewController.h>
#include <ai/background/AIBackgroundResizeViewController.h>
#include <ai/background/AIBackgroundResultViewController.h>
#include <ai/expand/AIExpandSegmentMenuView.h>
#include <ai/expand/AIExpandViewController.h>

#include <RecordingAIExpandService.h>

#include <aiservices/AIBackgroundServices.h>
#include <aiservices/AIExpandResult.h>
#include <aiservices/RemoveServices.h>

#include <help/Interfaces.h>
#include <photos/Interfaces.h>

#include <foundation/BaseController.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/LanguageUtil.h>
#include <foundation/StatusConfig.h>
#include <foundation/testing/EachScreenInEachLanguage.h>

#include <ui/Button.h>
#include <ui/ProgressHUD.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ai {
namespace {

// Fixture behind the table rows: it readies the program state that the screens read and holds the
// openers that several rows share. Its members are public because the rows are free lambdas that
// get the fixture by reference. A row leaves its screen up and settled for the title check.
class AILabelsFit : public testing::AIScreenTest {
public:
    // For the table's openers.
    using AIScreenTest::makeService;
    using AIScreenTest::presentInNavigation;
    using AIScreenTest::runTurns;
    using AIScreenTest::settle;
    using AIScreenTest::solid;
    using AIScreenTest::tap;

    // The base fixture is set up first, then the interfaces, a reachable network and the stored
    // flags. All of it comes before a row opens its screen, which would otherwise find the flags
    // unset.
    void SetUp() override {
        AIScreenTest::SetUp();
        help::registerInterfaces();
        photos::registerInterfaces();
        testing::setReachable(true);
        auto& defaults = core::UserDefaults::standard();
        // Seen before: their guides would lie over the screens.
        for (const char* key :
             {"kHasShowAIExpandHelpAnimation", "kHasShowAIExpandHistoryGuide", "kHasShowMoveImageGuide"})
            defaults.setBool(key, true);
        // Clears any stored choice under this key, so that the expand screen does not open on a
        // value left from before.
        defaults.removeObject("kExpandResizeTypeDefaultValue");
    }
    void TearDown() override {
        ui::ProgressHUD::dismiss();
        // Lets go of the kept pages while the base fixture is still set up; its own TearDown runs
        // last.
        kept.clear();
        AIScreenTest::TearDown();
    }

    // `screen` pushed over a plain first screen, as the features push their steps.
    void push(std::shared_ptr<ui::ViewController> screen) {
        auto navigation = ui::make<foundation::BaseNavigationController>(ui::make<ui::ViewController>());
        navigation->setNavigationBarHidden(true, false);
        present(navigation);
        // The turns let the presented navigation take hold, so that the push goes into a stack
        // already on screen.
        runTurns(2);
        navigation->pushViewController(std::move(screen), false);
        settle();
    }
    // A plain screen whose view a page lays itself over.
    std::shared_ptr<ui::ViewController> plain() {
        auto screen = ui::make<foundation::BaseController>();
        present(screen);
        settle();
        return screen;
    }

    // The AI background's placement step, on a first visit with its guide over it.
    void openPlacement(bool firstVisit) {
        // The flag says that the guide has been shown, hence the negation: firstVisit true stores
        // false. It is written both ways and before the screen is made, so neither placement row
        // depends on what the other left.
        foundation::StatusConfig::shared().setHasShowAiBackgroundResizeGuide(!firstVisit);
        auto screen = ui::make<AIBackgroundResizeViewController>();
        screen->image = solid(300, 400, 30, 90, 200);
        push(screen);
    }

    std::shared_ptr<AIExpandViewController> openExpand() {
        // The screen gets the fixture's recording service, so a row can read the request that its
        // tap sends and answer it.
        auto screen = ui::make<AIExpandViewController>(expandService);
        screen->originalImage = solid(390, 520, 200, 40, 40);
        presentInNavigation(screen);
        settle();
        return screen;
    }

    std::shared_ptr<aiservices::testsupport::RecordingAIExpandService> expandService =
        std::make_shared<aiservices::testsupport::RecordingAIExpandService>();
    // What an opened screen needs alive until the test ends.
    std::vector<std::shared_ptr<void>> kept;
};

using Screen = foundation::testing::ScreenRow<AILabelsFit>;

// A function-local static: the table is built once, at the first call, and the returned reference
// stays good for later callers. Rows hold only a name and an opener, so no screen exists until an
// opener runs.
const std::vector<Screen>& screens() {
    static const std::vector<Screen> table{
        {"expand, proportion", [](AILabelsFit& t) { t.openExpand(); }},
        {"expand, custom",
         [](AILabelsFit& t) {
             auto screen = t.openExpand();
             screen->segmentMenu->select(1);
             // The callback is called by hand with the same index as select, so that the screen
             // hears of the switch as well as the menu.
             screen->segmentMenu->didSelected(1);
             t.settle();
         }},
        {"expand, a result shown",
         [](AILabelsFit& t) {
             auto screen = t.openExpand();
             t.tap(*screen->expandButton);
             t.settle();
             const auto calls = t.expandService->expandCalls();
             // Without a recorded request, back() below would be undefined. ASSERT returns from
             // this lambda alone, not from the code that called it.
             ASSERT_FALSE(calls.empty());
             // The answer repeats the image, origin point and canvas size of the latest request,
             // so it fits what the screen asked for. The result picture has the canvas size with
             // fractions cut off: a width of 390.6 would give 390.
             aiservices::AIExpandResult result;
             result.image = calls.back().image;
             result.imageOriginalPoint = calls.back().imageOriginalPoint;
             result.canvasSize = calls.back().canvasSize;
             result.imageName = "source.png";
             result.imagePath = "result.png";
             result.resultImage =
                 AILabelsFit::solid(int(result.canvasSize.width), int(result.canvasSize.height), 20, 180, 60);
             // True shows that a request was still waiting; otherwise the row would go on with no
             // result delivered.
             ASSERT_TRUE(t.expandService->completePending(std::move(result)));
             t.runTurns(3);
             t.settle();
             // Proves that the row reached its state: a screen still showing its earlier title
             // would otherwise be measured as the result state.
             ASSERT_EQ(screen->expandButton->title(ui::ControlState::Normal),
                       foundation::LanguageUtil::stringWithKey("expand_more"));
         }},
        {"background placement, first visit", [](AILabelsFit& t) { t.openPlacement(true); }},
        {"background placement", [](AILabelsFit& t) { t.openPlacement(false); }},
        {"background prompt",
         [](AILabelsFit& t) {
             auto step = ui::make<AIBackgroundPromptEditViewController>();
             step->present = std::make_shared<AIBackgroundPromptEditPresent>(
                 "Original", t.makeService<aiservices::AIBackgroundServices>(),
                 AILabelsFit::solid(300, 400, 230, 120, 20), std::nullopt, std::nullopt);
             t.push(step);
         }},
        {"background results",
         [](AILabelsFit& t) {
             // The last argument makes the service on demand. It captures the fixture by
             // reference, so it may only be called while the test runs.
             auto page = AIBackgroundResultViewController::make(
                 AILabelsFit::solid(300, 400, 230, 120, 20), "3:4", "uploads/composition.webp",
                 "a quiet beach", {}, {}, [&t] { return t.makeService<aiservices::AIBackgroundServices>(); });
             t.presentInNavigation(page);
             t.settle();
         }},
        {"remove objects",
         [](AILabelsFit& t) {
             auto& defaults = core::UserDefaults::standard();
             // Seen before: the help animation and the mask guide would lie over the screen.
             defaults.setBool(RemoveObjectsViewController::kHelpAnimationShownKey, true);
             defaults.setBool(RemoveObjectsMaskGuideViewController::kShownKey, true);
             auto screen = ui::make<RemoveObjectsViewController>(t.makeService<aiservices::RemoveServices>(),
                                                                 &defaults);
             screen->image = AILabelsFit::solid(300, 400, 30, 90, 200);
             screen->originalImage = screen->image;
             t.presentInNavigation(screen);
             t.settle();
         }},
        {"avatar failure page, try again",
         [](AILabelsFit& t) {
             // plain() has settled its screen before show lays the page over it. The elements of
             // kept are shared_ptr<void>, which hold any page type and still destroy it as its
             // real type.
             t.kept.push_back(AIAvatarResultViewController::show(*t.plain(), true, {}, {}));
             t.settle();
         }},
        {"cartoon result page, no face",
         [](AILabelsFit& t) {
             t.kept.push_back(
                 CartoonResultViewController::show(*t.plain(), CartoonHandleStatus::detectEmpty, {}));
             t.settle();
         }},
        {"cartoon result page, timed out",
         [](AILabelsFit& t) {
             t.kept.push_back(
                 CartoonResultViewController::show(*t.plain(), CartoonHandleStatus::networkTimeout, {}));
             t.settle();
         }},
    };
    return table;
}

class EachScreen : public foundation::testing::EachScreenInEachLanguage<AILabelsFit> {};

TEST_P(EachScreen, EveryTitleShowsWhole) {
    expectEveryTitleWhole(screens());
}

// The row count comes from the table, so a new row is run and named with no change here. With the
// present 11 rows, three languages would give 33 tests.
INSTANTIATE_TEST_SUITE_P(Screens, EachScreen, foundation::testing::everyRowInEveryLanguage(screens().size()),
                         foundation::testing::rowNames(screens));

} // namespace
} // namespace ai
