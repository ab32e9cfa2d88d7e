/*
 * Tests the expand screen from the stored choices through to saving, with a recording service in
 * place of the real one. A tap on the expand button leaves a request waiting in that service until
 * answer() or fail() completes it, so a test can look at the loading state in between. The fixture
 * resets the stored defaults before a test and keeps what the screen reports back, such as
 * finished images and reload notifications. After a result the same button first returns to
 * editing, so a further request takes two taps. Separate tests cover the rounding helpers and the
 * guides that appear once.
 */
#include "support/AIScreenTest.h"
#include "support/ProgramConfig.h"
#include "support/SnapshotFile.h"

#include <ai/Startup.h>
#include <ai/expand/AIExpandAspectRatioView.h>
#include <ai/expand/AIExpandCustomResizeView.h>
#include <ai/expand/AIExpandPresent.h>
#include <ai/expand/AIExpandResizeView.h>
#include <ai/expand/AIExpandSegmentMenuView.h>
#include <ai/expand/AIExpandViewController.h>
#include <ai/expand/ExpandGeometry.h>
#include <ai/expand/ExpandResultCompareView.h>

#include <RecordingAIExpandService.h>

#include <components/HelpTipsViewController.h>

#include <help/AIExpandHelpViewController.h>
#include <help/AIExpandMoveImageGuideView.h>
#include <help/Interfaces.h>

#include <foundation/AspectSettingItemView.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventCatalogue.h>
#include <foundation/NetworkStatusViewController.h>
#include <foundation/ProportionSliderView.h>
#include <foundation/SegmentSliderView.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/KeyframeAnimation.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/ProgressHUD.h>
#include <ui/ShapeLayer.h>

#include <core/ManualClock.h>
#include <core/NotificationCenter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

using aiservices::testsupport::RecordingAIExpandService;
using foundation::CanvasSettingType;

// Defaults outlive a single test, so SetUp removes these before setting the ones it wants. A key
// that a new test writes belongs in this list, or its value leaks into the next test.
const char* const kDefaultKeys[] = {"kExpandResizeTypeDefaultValue", "kProportionDefaultValue",
                                    "kExpandAspectDefaultValue",     "kHasShowMoveImageGuide",
                                    "kHasShowAIExpandHistoryGuide",  "kHasShowAIExpandHelpAnimation",
                                    "kAIExpandRouter_usageCount",    "kAIExpandForAIBackground_usageCount"};

// Expected texts go through the string table by key, so rewording a string does not break the
// tests.
std::string english(const char* key) {
    return foundation::LanguageUtil::stringWithKey(key);
}

// Fixture that owns the service, the photo and the open screen. The service is shared with the
// screen, which is how tests can both inspect the requests it received and decide when and how
// they end.
class ExpandScreenTest : public testing::AIScreenTest {
protected:
    void SetUp() override {
        AIScreenTest::SetUp();
        testing::setReachable(true);
        auto& defaults = core::UserDefaults::standard();
        for (const char* key : kDefaultKeys)
            defaults.removeObject(key);
        // Seen before: the tests that want them clear these.
        defaults.setBool("kHasShowAIExpandHelpAnimation", true);
        defaults.setBool("kHasShowAIExpandHistoryGuide", true);
        // The page view record is reset through the class, not through a screen, so it would
        // otherwise carry over and upset the tests that expect EditPage as the first entry.
        foundation::AIExpandPV::resetPageViews();
        // The token is kept in a member because the callback captures the fixture and has to stay
        // registered while the test runs.
        reloads = core::NotificationCenter::defaultCenter().addObserver(
            "kReloadHomeCollectionView", [this](const core::Notification&) { ++reloadCount; });
    }
    void TearDown() override {
        // The progress message is global, so it is taken down here in case a test ended with it
        // showing. The fixture's hold on the screen is dropped before the base class tears down,
        // and reachability is set back because a failed assertion can leave a test while the
        // network is switched off.
        ui::ProgressHUD::dismiss();
        screen.reset();
        AIScreenTest::TearDown();
        testing::setReachable(true);
    }

    // Opens the screen on a 390 × 520 photo (3 : 4), as the home route does.
    void open(bool fromAIBackground = false, bool andSettle = true) {
        // The photo, the origin flag and the done callback are set before the screen is presented,
        // so they are in place when it loads. Passing false for andSettle leaves the opening
        // animations unplayed, for tests that time them or tap straight away.
        screen = ui::make<AIExpandViewController>(service);
        screen->originalImage = photo;
        screen->isFromAIBackground = fromAIBackground;
        screen->doneHandle = [this](AIExpandViewController&, std::shared_ptr<gfx::Image> image) {
            done.push_back(std::move(image));
        };
        navigation = presentInNavigation(screen);
        if (andSettle)
            settle();
    }

    // Completes the waiting request with a result of the canvas asked for.
    void answer(bool nsfw = false) {
        // The newest request is the one answered, and the result repeats its image, position and
        // canvas, so sizes stay consistent when steps are chained. The path is numbered by the
        // count of requests, which gives a second result a different path from the first. A failed
        // ASSERT leaves this helper but not the calling test.
        const auto calls = service->expandCalls();
        ASSERT_FALSE(calls.empty());
        const auto& call = calls.back();
        aiservices::AIExpandResult result;
        result.image = call.image;
        result.imageOriginalPoint = call.imageOriginalPoint;
        result.canvasSize = call.canvasSize;
        result.imageName = "source.png";
        result.imagePath = "result" + std::to_string(calls.size()) + ".png";
        result.resultImage = solid(int(call.canvasSize.width), int(call.canvasSize.height), 20, 180, 60);
        result.nsfw = nsfw;
        ASSERT_TRUE(service->completePending(std::move(result)));
        runTurns(3);
    }
    // Completes the waiting request with an error. Leaving the argument out gives a service error,
    // while an explicit nullopt stands for a failure with no known cause.
    void
    fail(std::optional<foundation::KOServicesError> error = foundation::KOServicesError::serviceError()) {
        ASSERT_TRUE(service->completePending(core::Unexpected(error)));
        runTurns(3);
    }
    // Expand, then the server's answer, then the flash.
    void expandOnce() {
        // Needs the screen to be in editing state. While a result is showing, this tap would just
        // return to editing and answer() would find no waiting request.
        tap(*screen->expandButton);
        answer();
        settle();
    }

    std::shared_ptr<foundation::NetworkStatusViewController> page() const { return screen->networkStatus(); }
    template <typename Child> int childrenOf() const {
        // Counts direct children by dynamic_cast, so instances of derived classes count too. Tests
        // use it to show that a page was reused or removed and not stacked up.
        int count = 0;
        for (const auto& child : screen->children())
            count += dynamic_cast<Child*>(child.get()) != nullptr;
        return count;
    }
    // A modal page may be held by the screen or by the navigation controller around it, so both
    // are asked, the screen first. The result is null when neither presents one.
    ui::ViewController* presented() const {
        return screen->presentedViewController() ? screen->presentedViewController()
                                                 : navigation->presentedViewController();
    }
    // The slider runs from 0 to 1 for scales starting at 1, so a scale of 1.25 reads as 0.25 and
    // 1.75 as 0.75.
    double progress() const { return screen->proportionSliderView->sliderView()->progressValue(); }
    // Gives nullopt both when no item is selected and when the selected item has no setting.
    std::optional<std::string> chosenKey() const {
        auto item = screen->aspectRatioView->selectedSetting();
        return item && item->setting() ? item->setting()->titleKey : std::nullopt;
    }

    std::shared_ptr<RecordingAIExpandService> service{std::make_shared<RecordingAIExpandService>()};
    std::shared_ptr<gfx::Image> photo{solid(390, 520, 200, 40, 40)};
    std::shared_ptr<AIExpandViewController> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    std::vector<std::shared_ptr<gfx::Image>> done;
    core::NotificationCenter::Token reloads;
    int reloadCount{0};
};

TEST(ExpandGeometry, RequestsUseWholePointsAndAPointOfSlack) {
    // Rectangles grow outwards to whole points: the near edge is rounded down and the far edge up.
    // For x = 30.3 and width 240.2 the far edge is 270.5, so the frame runs from 30 to 271 and is
    // 241 wide. From -0.5 to 9.5 it becomes -1 to 10, which is 11 wide, although the width itself
    // was whole.
    EXPECT_EQ(expandCanvasSize({0.4, 0, 300.2, 400.4}), (gfx::Size{301, 401}));
    EXPECT_EQ(expandCanvasSize({0, 0, 300, 400}), (gfx::Size{300, 400}));
    EXPECT_EQ(expandImageFrame({30.3, 40.7, 240.2, 320.1}), (gfx::Rect{30, 40, 241, 321}));
    EXPECT_EQ(expandImageFrame({-0.5, 2, 10, 10}), (gfx::Rect{-1, 2, 11, 10}));
    struct Case {
        gfx::Rect b;
        bool differ;
    };
    const gfx::Rect a{10, 20, 100, 200};
    // A difference of exactly one point in an edge or a size still counts as equal; 1.01 in either
    // direction does not. One value beyond the limit is enough, as the last four cases show for x,
    // y, width and height in turn.
    const Case cases[] = {{{10, 20, 100, 200}, false},   {{11, 20, 100, 200}, false},
                          {{10, 19, 101, 201}, false},   {{11.01, 20, 100, 200}, true},
                          {{10, 21.01, 100, 200}, true}, {{10, 20, 98.99, 200}, true},
                          {{10, 20, 100, 201.01}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(framesDiffer(a, c.b), c.differ) << c.b.x() << " " << c.b.y() << " " << c.b.width();
}

TEST_F(ExpandScreenTest, SetUpFollowsTheStoredChoices) {
    // An empty optional means the key is not stored at all, which differs from a stored 0. The
    // index is 0 for the proportion slider and 1 for the strip of ratios.
    struct Case {
        const char* name;
        std::optional<int> type;
        std::optional<double> proportion;
        std::optional<std::string> aspect;
        int index;
        double progress;
        bool coverShown;
        bool freeFrame;
        std::optional<std::string> chosen;
        double aspectRatio;
        double scale;
    };
    // A stored proportion of 0 behaves like none and gives 1.25. At 1 there is nothing to expand,
    // so the cover shows. A stored ratio is selected in the strip even in slider mode, but the
    // canvas then keeps the photo's 0.75. In strip mode a ratio equal to the photo's starts at
    // 1.25, as a scale of 1 would leave no border, and an unknown key falls back to free.
    const Case cases[] = {
        {"nothing stored", {}, {}, {}, 0, 0.25, false, false, "text_free", 0.75, 1.25},
        {"proportion 0", {}, 0.0, {}, 0, 0.25, false, false, "text_free", 0.75, 1.25},
        {"proportion 1", {}, 1.0, {}, 0, 0, true, false, "text_free", 0.75, 1},
        {"proportion 1.75", 0, 1.75, "1:1", 0, 0.75, false, false, "1:1", 0.75, 1.75},
        {"a ratio", 1, {}, "1:1", 1, 0.25, false, false, "1:1", 1, 1},
        {"the photo's ratio", 1, {}, "3:4", 1, 0.25, false, false, "3:4", 0.75, 1.25},
        {"free", 1, {}, "text_free", 1, 0.25, true, true, "text_free", 0.75, 1.25},
        {"an unknown key", 1, {}, "nope", 1, 0.25, true, true, "text_free", 0.75, 1.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& defaults = core::UserDefaults::standard();
        // The loop runs inside one test, so SetUp does not clear these between cases. Without
        // this, a case with an empty optional would see the value stored by the case before it.
        for (const char* key :
             {"kExpandResizeTypeDefaultValue", "kProportionDefaultValue", "kExpandAspectDefaultValue"})
            defaults.removeObject(key);
        if (c.type)
            defaults.setInteger("kExpandResizeTypeDefaultValue", *c.type);
        if (c.proportion)
            defaults.setDouble("kProportionDefaultValue", *c.proportion);
        if (c.aspect)
            defaults.setString("kExpandAspectDefaultValue", *c.aspect);
        open();
        EXPECT_EQ(screen->segmentMenu->selectedIndex, c.index);
        EXPECT_EQ(screen->segmentMenu->selectedButton(), c.index == 0
                                                             ? screen->segmentMenu->proportionButton()
                                                             : screen->segmentMenu->customButton());
        EXPECT_EQ(screen->proportionSliderView->isHidden(), c.index != 0);
        EXPECT_EQ(screen->aspectRatioView->isHidden(), c.index == 0);
        EXPECT_DOUBLE_EQ(progress(), c.progress);
        EXPECT_EQ(!screen->expandMaskView->isHidden(), c.coverShown);
        EXPECT_EQ(screen->customResizeView()->isHidden(), !c.freeFrame);
        EXPECT_EQ(screen->proportionResizeView()->isHidden(), c.freeFrame);
        EXPECT_EQ(chosenKey(), c.chosen);
        EXPECT_DOUBLE_EQ(screen->aspectRatio, c.aspectRatio);
        // With the free frame the proportion editor is hidden, so its scale and shape are not
        // checked.
        if (!c.freeFrame) {
            const auto& canvas = *screen->proportionResizeView();
            EXPECT_DOUBLE_EQ(canvas.scale, c.scale);
            const auto shown = canvas.imageView()->bounds().size;
            // The scale is the smaller of the two ratios of canvas to photo, that is, the side
            // where the photo comes closest to the edge. In a square canvas of side 300, a 3 : 4
            // photo of 225 × 300 gives 1.33 and 1, so the scale is 1.
            EXPECT_NEAR(
                std::min(canvas.bounds().width() / shown.width, canvas.bounds().height() / shown.height),
                c.scale, 1e-9);
            EXPECT_NEAR(canvas.bounds().width() / canvas.bounds().height(), c.aspectRatio, 1e-9);
        }
        EXPECT_TRUE(screen->resultView->isHidden());
        EXPECT_FALSE(screen->undoButton->isEnabled());
        EXPECT_FALSE(screen->redoButton->isEnabled());
    }
    // Taken after the loop, so it shows the last case, where an unknown key has opened the free
    // frame.
    EXPECT_TRUE(snapshot(testing::snapshotFile("expand_screen_free")));
}

TEST_F(ExpandScreenTest, TheCanvasFitsTheContainer) {
    open();
    struct Case {
        double aspect;
        gfx::Rect frame;
    };
    // The canvas takes the largest size of the wanted shape and is centred. At 1.5 the width
    // limits it: 390 / 1.5 = 260, leaving 120 above. At 0.5 the height does: 500 × 0.5 = 250,
    // leaving 70 at the side. 0.78 is exactly 390 / 500 and fills the container.
    const Case cases[] = {{1.5, {0, 120, 390, 260}}, {0.5, {70, 0, 250, 500}}, {0.78, {0, 0, 390, 500}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        screen->mainContainerView->setFrame({16, 100, 390, 500});
        screen->aspectRatio = c.aspect;
        screen->layoutCanvas();
        // Canvas frames are in the container's coordinates, so the container's own origin of (16,
        // 100) does not appear in them. The free frame editor takes the whole container whatever
        // the ratio.
        EXPECT_EQ(screen->proportionResizeView()->frame(), c.frame);
        EXPECT_EQ(screen->customResizeView()->frame(), (gfx::Rect{0, 0, 390, 500}));
    }
}

TEST_F(ExpandScreenTest, ModeAndStripChangeTheCanvasAndAreRemembered) {
    open();
    auto& defaults = core::UserDefaults::standard();
    EXPECT_TRUE(screen->expandMaskView->isHidden());
    // 100 %: nothing to expand.
    // As a drag on the slider does.
    auto slide = [&](double factor) {
        // Setting the slider's value and reporting it are separate steps here, so both are made:
        // the first moves the slider, the second tells the screen.
        screen->proportionSliderView->setDefaultValue(factor);
        screen->proportionSliderView->valueChanged()(factor);
    };
    slide(1.0);
    EXPECT_FALSE(screen->expandMaskView->isHidden());
    EXPECT_EQ(defaults.doubleForKey("kProportionDefaultValue"), 1.0);
    slide(1.5);
    EXPECT_TRUE(screen->expandMaskView->isHidden());
    EXPECT_DOUBLE_EQ(screen->proportionResizeView()->scale, 1.5);

    tap(*screen->segmentMenu->customButton());
    settle();
    EXPECT_EQ(defaults.integerForKey("kExpandResizeTypeDefaultValue"), 1);
    // The strip starts on free: the frame editor, border and photo one, so the cover shows.
    EXPECT_FALSE(screen->customResizeView()->isHidden());
    EXPECT_TRUE(screen->proportionResizeView()->isHidden());
    EXPECT_FALSE(screen->expandMaskView->isHidden());

    const auto& items = screen->aspectRatioView->itemViews();
    // Items are found by their key and not by position, so reordering the strip does not matter.
    // An item without a setting is passed over, and the assertion below guards the iterator before
    // it is used.
    auto square = std::find_if(items.begin(), items.end(), [](const auto& item) {
        return item->setting() && item->setting()->titleKey == std::optional<std::string>("1:1");
    });
    ASSERT_NE(square, items.end());
    (*square)->action(**square);
    runTurns(1);
    EXPECT_EQ(defaults.stringForKey("kExpandAspectDefaultValue"), "1:1");
    EXPECT_TRUE(screen->customResizeView()->isHidden());
    EXPECT_FALSE(screen->proportionResizeView()->isHidden());
    // The photo can be moved inside the canvas with a fixed ratio, but not in slider mode, as the
    // check after switching back shows.
    EXPECT_TRUE(screen->proportionResizeView()->canMoveImage);
    EXPECT_DOUBLE_EQ(screen->aspectRatio, 1);
    const auto canvas = screen->proportionResizeView()->frame();
    EXPECT_DOUBLE_EQ(canvas.width(), canvas.height());
    EXPECT_TRUE(screen->expandMaskView->isHidden());

    tap(*screen->segmentMenu->proportionButton());
    settle();
    EXPECT_EQ(defaults.integerForKey("kExpandResizeTypeDefaultValue"), 0);
    EXPECT_FALSE(screen->proportionResizeView()->canMoveImage);
    // Back in slider mode the canvas returns to the photo's own shape, 390 / 520 = 0.75, and to
    // the scale of 1.5 set before the strip was opened.
    EXPECT_DOUBLE_EQ(screen->aspectRatio, 0.75);
    EXPECT_DOUBLE_EQ(screen->proportionResizeView()->scale, 1.5);
}

TEST_F(ExpandScreenTest, TheFreeFrameSendsThePhotoInTheFramesCoordinates) {
    auto& defaults = core::UserDefaults::standard();
    defaults.setInteger("kExpandResizeTypeDefaultValue", 1);
    defaults.setString("kExpandAspectDefaultValue", "text_free");
    open();
    auto& frame = *screen->customResizeView();
    frame.borderResizeFrame = gfx::Rect{10, 20, 200, 300};
    // Relative to the border the photo starts at (50.4, 50.6) and ends at (150.4, 200.6). Rounded
    // outwards that is 50 to 151 and 50 to 201, which gives the 101 × 151 used below.
    frame.imageResizeFrame = gfx::Rect{60.4, 70.6, 100, 150};
    frame.setNeedsLayout();
    runTurns(1);
    // The frames are set directly and not by a drag, so the cover has to be brought up to date by
    // hand. It goes away because border and photo now differ by more than a point.
    screen->updateExpandMaskView();
    EXPECT_TRUE(screen->expandMaskView->isHidden());
    tap(*screen->expandButton);
    const auto calls = service->expandCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The photo (50, 50, 101, 151) in a 200 × 300 canvas, scaled by 1080 / 300.
    EXPECT_EQ(calls[0].canvasSize, (gfx::Size{720, 1080}));
    EXPECT_EQ(calls[0].imageOriginalPoint, (gfx::Point{180, 180}));
    // 101 × 3.6 = 363.6 and 151 × 3.6 = 543.6; the picture's size is cut down to whole pixels.
    EXPECT_EQ(calls[0].image->size(), (gfx::Size{363, 543}));
    EXPECT_EQ(contents("ExpandClick"), (std::vector<std::string>{"Expand_Expand"}));
}

TEST_F(ExpandScreenTest, AResultFlashesAndIsCounted) {
    // SetUp marks the history guide as seen. Removing the key lets the tip appear at the end of
    // this test.
    core::UserDefaults::standard().removeObject("kHasShowAIExpandHistoryGuide");
    open();
    EXPECT_EQ(contents("AI_ExpandPV"), (std::vector<std::string>{"EditPage"}));
    // The request is left waiting, so the loading page can be examined. The back button stays
    // hidden for as long as the work is running.
    tap(*screen->expandButton);
    auto loading = page();
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->status, foundation::NetworkStatus::Loading);
    EXPECT_EQ(loading->message, english("ai_expand_processing"));
    EXPECT_EQ(loading->animation, "eanhancer_loading");
    EXPECT_TRUE(screen->backButton->isHidden());
    EXPECT_EQ(childrenOf<foundation::NetworkStatusViewController>(), 1);
    EXPECT_EQ(contents("AI_ExpandPV"), (std::vector<std::string>{"EditPage", "ProcessPage"}));

    answer();
    EXPECT_FALSE(page());
    EXPECT_EQ(childrenOf<foundation::NetworkStatusViewController>(), 0);
    EXPECT_FALSE(screen->backButton->isHidden());
    EXPECT_EQ(screen->expandButton->title(ui::ControlState::Normal), english("expand_more"));
    EXPECT_TRUE(screen->expandMaskView->isHidden());
    ASSERT_FALSE(screen->resultView->isHidden());
    EXPECT_EQ(screen->resultView->scaleLabel()->text(), "125%");
    EXPECT_EQ(contents("FinishFeature_AIExpandRatio"), (std::vector<std::string>{"125%"}));
    EXPECT_EQ(core::UserDefaults::standard().integerForKey("kAIExpandRouter_usageCount"), 1);
    EXPECT_EQ(reloadCount, 1);
    EXPECT_EQ(contents("AI_ExpandPV"), (std::vector<std::string>{"EditPage", "ProcessPage", "ExpandPage"}));

    // The new border pulses for a second of clock, then the history tip points at undo.
    const auto& flash = screen->resultView->animationMaskLayer();
    EXPECT_EQ(flash->superlayer(), screen->resultView->resultImageView()->layer().get());
    // The default scale leaves a border, so there is something to flash. A quarter of a second in,
    // the first pulse is at its peak of 0.3; the flash starts somewhere inside answer(), hence the
    // wider tolerance.
    advance(0.25);
    EXPECT_NEAR(flash->presentation().opacity, 0.3, 0.02);
    advance(0.65);
    // At 0.9 s the flash is still attached and there is no tip. The next 0.2 s pass the end at 1
    // s, after which the mask layer is removed and the tip is added.
    EXPECT_EQ(childrenOf<HelpTipsViewController>(), 0);
    EXPECT_TRUE(flash->superlayer());
    advance(0.2);
    runTurns(2);
    EXPECT_FALSE(flash->superlayer());
    EXPECT_EQ(childrenOf<HelpTipsViewController>(), 1);
    EXPECT_TRUE(snapshot(testing::snapshotFile("expand_screen_result")));
}

TEST_F(ExpandScreenTest, ExpandMoreStartsFromTheResult) {
    open();
    expandOnce();
    const auto first = service->expandCalls().back();
    // With a result on show this tap starts no request: the count stays at one while the title
    // goes back to the first wording. The click is still logged, under its own name.
    tap(*screen->expandButton);
    EXPECT_TRUE(screen->resultView->isHidden());
    EXPECT_EQ(screen->expandButton->title(ui::ControlState::Normal), english("text_expand"));
    EXPECT_EQ(contents("ExpandClick"), (std::vector<std::string>{"Expand_Expand", "Expand_ExpandMore"}));
    EXPECT_EQ(service->expandCalls().size(), 1u);
    // The result (its canvas is 3 : 4 again) fills the canvas at 1 / 1.25.
    EXPECT_EQ(screen->currentShowImage->size(), first.canvasSize);
    tap(*screen->expandButton);
    const auto calls = service->expandCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].isTryAgain);
    // The longer side is sent as 1080, so the picture should be about 1080 / 1.25 = 864 high.
    // Rounding to whole points on the smaller on-screen canvas is magnified when scaled up, so a
    // few pixels of difference are allowed.
    EXPECT_EQ(calls[1].canvasSize.height, 1080);
    EXPECT_NEAR(calls[1].image->size().width, calls[1].canvasSize.width / 1.25, 4);
    EXPECT_NEAR(calls[1].image->size().height, 1080 / 1.25, 4);
}

TEST_F(ExpandScreenTest, AFailureKeepsThePageUntilClosed) {
    open();
    tap(*screen->expandButton);
    fail();
    auto failed = page();
    ASSERT_TRUE(failed);
    // The Timeout status also stands for failures that are not time-outs; it is the message that
    // tells them apart.
    EXPECT_EQ(failed->status, foundation::NetworkStatus::Timeout);
    EXPECT_EQ(failed->message, english("went_wrong") + "\n" + english("please_try_again"));
    EXPECT_FALSE(failed->animation);
    EXPECT_FALSE(screen->backButton->isHidden());

    // Try again: the same page loads again.
    failed->buttonClick();
    runTurns(1);
    // The same page object goes back to loading and is not replaced, so there is still one child.
    // The repeated request is marked as a new attempt.
    EXPECT_EQ(page(), failed);
    EXPECT_EQ(failed->status, foundation::NetworkStatus::Loading);
    EXPECT_EQ(childrenOf<foundation::NetworkStatusViewController>(), 1);
    ASSERT_EQ(service->expandCalls().size(), 2u);
    EXPECT_TRUE(service->expandCalls()[1].isTryAgain);

    // The error is the same service error as before. With the network gone, the unavailable status
    // and message take its place.
    testing::setReachable(false);
    fail();
    EXPECT_EQ(failed->status, foundation::NetworkStatus::Unavailable);
    EXPECT_EQ(failed->message, english("network_unavailable_topic"));
    testing::setReachable(true);

    // Close revokes the job and returns to editing.
    failed->buttonClick();
    runTurns(1);
    // The click before this started a third request, which is still waiting when the page is
    // closed, and that is the one revoked.
    failed->close();
    settle();
    EXPECT_FALSE(page());
    EXPECT_EQ(childrenOf<foundation::NetworkStatusViewController>(), 0);
    EXPECT_EQ(service->revokeCalls().size(), 1u);
    EXPECT_FALSE(screen->backButton->isHidden());
    // Its late failure finds no page.
    screen->backButton->setHidden(true);
    fail();
    EXPECT_FALSE(page());
    EXPECT_FALSE(screen->backButton->isHidden());
    EXPECT_EQ(screen->presenter()->history().size(), 1u);
}

TEST_F(ExpandScreenTest, AFailureIsWordedForItsCause) {
    using Error = foundation::KOServicesError;
    const std::string serviceFailed = english("went_wrong") + "\n" + english("please_try_again");
    struct Case {
        const char* name;
        std::optional<Error> error;
        bool reachable;
        foundation::NetworkStatus status;
        std::string message;
    };
    // While the network is reachable the status is the same throughout and the message depends on
    // whether the error is a time-out, in the service or in the upload. Without a network the
    // cause no longer matters.
    const std::vector<Case> cases{
        // The upload's host name did not resolve: instant, and no time-out.
        {"the storage could not be reached", Error::uploadFailed(), true, foundation::NetworkStatus::Timeout,
         serviceFailed},
        {"the service could not be reached", Error::serviceError(), true, foundation::NetworkStatus::Timeout,
         serviceFailed},
        {"a result download broke off", Error::networkError(), true, foundation::NetworkStatus::Timeout,
         serviceFailed},
        {"no usable answer", std::nullopt, true, foundation::NetworkStatus::Timeout, serviceFailed},
        {"the service timed out", Error::timeout(Error::Timeout::service), true,
         foundation::NetworkStatus::Timeout, english("network_timeout")},
        {"the upload timed out", Error::timeout(Error::Timeout::upload), true,
         foundation::NetworkStatus::Timeout, english("network_timeout")},
        {"the network went away", Error::networkError(), false, foundation::NetworkStatus::Unavailable,
         english("network_unavailable_topic")},
        {"the network went away during the upload", Error::uploadFailed(), false,
         foundation::NetworkStatus::Unavailable, english("network_unavailable_topic")},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tap(*screen->expandButton);
        ASSERT_TRUE(page());
        // Reachability changes after the tap, so the request starts with a network and loses it on
        // the way. It is restored before the page is closed, so the next case starts under normal
        // conditions.
        testing::setReachable(c.reachable);
        fail(c.error);
        auto failed = page();
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->status, c.status);
        EXPECT_EQ(failed->message, c.message);
        testing::setReachable(true);
        // Closing returns the screen to editing, which the next case needs for its tap to start a
        // request.
        failed->close();
        settle();
        ASSERT_FALSE(page());
    }
}

TEST_F(ExpandScreenTest, UndoAndRedoWalkTheSteps) {
    open();
    expandOnce();
    tap(*screen->expandButton); // expand more
    expandOnce();
    // Three steps: the starting photo at index 0 and the two results at 1 and 2.
    ASSERT_EQ(screen->presenter()->history().size(), 3u);
    const auto gray = foundation::ColorUtilities::gray60();
    const auto text = foundation::ColorUtilities::text1();
    const auto light = gfx::UserInterfaceStyle::Light;
    struct Step {
        const char* action;
        int index;
        bool undo, redo;
    };
    // The empty action checks the state before anything is pressed. The redo at the end and the
    // second undo at the start have nowhere to go, so the index stays where it was.
    const Step steps[] = {{"", 2, true, false},     {"redo", 2, true, false}, {"undo", 1, true, true},
                          {"undo", 0, false, true}, {"undo", 0, false, true}, {"redo", 1, true, true}};
    std::vector<std::string> clicks{"Expand_Expand", "Expand_ExpandMore", "Expand_Expand"};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        if (std::string(step.action) == "undo")
            screen->undo();
        else if (std::string(step.action) == "redo")
            screen->redo();
        // The click is logged even when the step has nowhere to go, so the list grows with each
        // named action. The test on the first character skips the empty action.
        if (*step.action)
            clicks.push_back(step.action == std::string("undo") ? "Undo" : "Redo");
        runTurns(2);
        EXPECT_EQ(screen->presenter()->stepIndex(), step.index);
        EXPECT_EQ(screen->undoButton->isEnabled(), step.undo);
        EXPECT_EQ(screen->redoButton->isEnabled(), step.redo);
        // The colours are resolved for the light style before comparing, so that the concrete
        // values are compared.
        EXPECT_EQ(screen->undoButton->tintColor().resolved(light), (step.undo ? text : gray).resolved(light));
        EXPECT_EQ(screen->redoButton->tintColor().resolved(light), (step.redo ? text : gray).resolved(light));
        // An undo or redo leaves the result view even when the index does not change, as with the
        // first redo.
        if (*step.action) {
            EXPECT_TRUE(screen->resultView->isHidden());
            EXPECT_EQ(screen->expandButton->title(ui::ControlState::Normal), english("text_expand"));
        }
    }
    EXPECT_EQ(contents("ExpandClick"), clicks);
    // Walking through the history counts as no new use: the totals stay at the two expansions.
    EXPECT_EQ(contents("FinishFeature_AIExpandRatio").size(), 2u);
    EXPECT_EQ(core::UserDefaults::standard().integerForKey("kAIExpandRouter_usageCount"), 2);
}

TEST_F(ExpandScreenTest, SaveNeedsAResult) {
    open();
    tap(*screen->saveButton);
    ASSERT_TRUE(ui::ProgressHUD::isVisible());
    EXPECT_EQ(ui::ProgressHUD::current()->status(), english("expand_save_empty"));
    // The expand button is shaken to point out what has to be done first. Nothing has been settled
    // yet, so the animation is still attached and can be read.
    auto shake = std::dynamic_pointer_cast<const ui::KeyframeAnimation>(
        screen->expandButton->layer()->animation("shake"));
    ASSERT_TRUE(shake);
    EXPECT_EQ(shake->keyPath(), "anchorPoint");
    EXPECT_DOUBLE_EQ(shake->duration(), 0.5);
    ASSERT_EQ(shake->values().size(), 9u);
    EXPECT_EQ(std::get<gfx::Point>(shake->values()[1]), (gfx::Point{0.515, 0.5}));
    // Nine values make eight equal intervals, so after 0.5 / 8 = 0.0625 s the button is at the
    // second value, 0.515.
    advance(0.5 / 8);
    EXPECT_NEAR(screen->expandButton->layer()->presentation().anchorPoint.x, 0.515, 1e-6);
    EXPECT_TRUE(contents("SaveClick").empty());
    EXPECT_TRUE(saveRequests.empty());
    // Lets the shake finish and clears the message before the same button is used for a real
    // expansion.
    settle();
    ui::ProgressHUD::dismiss();

    expandOnce();
    tap(*screen->saveButton);
    settle();
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].from, foundation::OperationEntry::aiExpand);
    EXPECT_EQ(saveRequests[0].image->size(), service->expandCalls().back().canvasSize);
    ASSERT_EQ(done.size(), 1u);
    // Compares pointers: the done callback and the save page receive the same image object, not
    // two copies.
    EXPECT_EQ(done[0], saveRequests[0].image);
    EXPECT_EQ(contents("SaveClick"), (std::vector<std::string>{"AI_Expand_Save"}));
    EXPECT_EQ(navigation->topViewController(), saveRequests[0].page.get());
}

TEST_F(ExpandScreenTest, CloseAsksUnlessNothingWasDoneFromAIBackground) {
    struct Case {
        bool fromAIBackground;
        bool withResult;
        bool asks;
    };
    // The question is skipped in one case, when the user came from the AI background and has no
    // result that could be lost.
    const Case cases[] = {
        {true, false, false}, {true, true, true}, {false, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fromAIBackground << c.withResult);
        // A plain controller lies beneath the screen, so going back has somewhere to lead. That is
        // why the screen is built here and not through open().
        auto base = ui::make<ui::ViewController>();
        screen = ui::make<AIExpandViewController>(service);
        screen->originalImage = photo;
        screen->isFromAIBackground = c.fromAIBackground;
        navigation = presentInNavigation(base);
        navigation->pushViewController(screen, false);
        settle();
        if (c.withResult)
            expandOnce();
        // The back gesture cannot ask a question, so it is allowed just where the back button
        // would not ask either.
        EXPECT_EQ(screen->canPopByGestureRecognizer(), c.fromAIBackground && !c.withResult);
        tap(*screen->backButton);
        settle();
        auto* alert = dynamic_cast<ui::AlertController*>(presented());
        if (!c.asks) {
            EXPECT_FALSE(alert);
            EXPECT_EQ(navigation->topViewController(), base.get());
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), english("discard_title"));
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0]->title(), english("cancel"));
        EXPECT_EQ(alert->actions()[1]->title(), english("text_discard"));
        tap(*alert->controlFor(*alert->actions()[1]));
        settle();
        // After discarding, nothing is left presented on the root, neither the alert nor the
        // navigation controller.
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(ExpandScreenTest, GuidesShowOnce) {
    auto& defaults = core::UserDefaults::standard();
    defaults.removeObject("kHasShowAIExpandHelpAnimation");
    int guides = 0;
    AIRoutes::shared().makeMoveImageGuide = [&](gfx::Rect, gfx::Point) {
        ++guides;
        return ui::make<ui::View>();
    };
    std::shared_ptr<ui::ViewController> help;
    AIRoutes::shared().makeAIExpandHelp = [&] { return help = ui::make<ui::ViewController>(); };
    open(false, false);
    // The help button mirrors at 0.5 s and 2.5 s, and is back at 1 s and 3 s.
    auto mirrored = [&] { return screen->helpButton->layer()->presentation().transform.a; };
    const double start = clock().now();
    // Moves the clock to a time counted from the opening, in steps of at most 0.05 s, so that the
    // screen gets turns in between. The 1e-9 keeps a rounding remainder from causing one more tiny
    // step.
    auto at = [&](double seconds) {
        while (clock().now() < start + seconds - 1e-9)
            advance(std::min(0.05, start + seconds - clock().now()));
        return mirrored();
    };
    // A horizontal factor of -1 is the mirrored button and 1 the normal one. The samples at 2 s
    // and 3.5 s show that it rests between the two turns and after them.
    EXPECT_NEAR(at(0.5), -1, 1e-6);
    EXPECT_NEAR(at(1.0), 1, 1e-6);
    EXPECT_NEAR(at(2.0), 1, 1e-6);
    EXPECT_NEAR(at(2.5), -1, 1e-6);
    EXPECT_NEAR(at(3.0), 1, 1e-6);
    EXPECT_NEAR(at(3.5), 1, 1e-6);
    EXPECT_TRUE(defaults.boolForKey("kHasShowAIExpandHelpAnimation").value_or(false));

    tap(*screen->helpButton);
    settle();
    ASSERT_TRUE(help);
    EXPECT_EQ(presented(), help.get());
    EXPECT_EQ(help->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(contents("ExpandClick"), (std::vector<std::string>{"Q&A"}));
    help->dismiss(false);
    settle();

    // The second call finds the stored flag and makes no guide, so the count stays at one.
    screen->showMoveImageGuideIfNeeded();
    screen->showMoveImageGuideIfNeeded();
    EXPECT_EQ(guides, 1);
    EXPECT_TRUE(defaults.boolForKey("kHasShowMoveImageGuide").value_or(false));

    // A second screen plays nothing.
    open();
    advance(1.5);
    // The lambda reads the screen through the fixture, so it now looks at the new one. At 1.5 s
    // the button stays unmirrored because the stored flag stops the animation.
    EXPECT_NEAR(mirrored(), 1, 1e-9);
}

TEST_F(ExpandScreenTest, FromStartUpTheHelpButtonPresentsTheHelpPage) {
    help::registerInterfaces();
    registerStartup();
    open(false, false);
    tap(*screen->helpButton);
    settle();
    auto* page = dynamic_cast<help::AIExpandHelpViewController*>(presented());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_TRUE(page->proportionTitle && !page->proportionTitle->text().empty());
}

TEST_F(ExpandScreenTest, FromStartUpTheFirstFinishedResizeShowsTheMoveGuideOnce) {
    registerStartup();
    auto& defaults = core::UserDefaults::standard();
    // Opens straight into the free frame, the editor whose finished resize leads to the guide.
    defaults.setInteger("kExpandResizeTypeDefaultValue", 1);
    defaults.setString("kExpandAspectDefaultValue", "text_free");
    open();
    // Searches the direct subviews of the screen's view afresh on each call, so the same lambda
    // shows the guide appearing and later being gone.
    auto guides = [&] {
        std::vector<std::shared_ptr<help::AIExpandMoveImageGuideView>> found;
        for (const auto& child : screen->view()->subviews())
            if (auto guide = std::dynamic_pointer_cast<help::AIExpandMoveImageGuideView>(child))
                found.push_back(guide);
        return found;
    };
    // The callback is called by hand in place of a drag, so it is first checked to be set.
    ASSERT_TRUE(screen->customResizeView()->resizeFinished);
    screen->customResizeView()->resizeFinished();
    runTurns(1);
    auto shown = guides();
    ASSERT_EQ(shown.size(), 1u);
    const auto& guide = *shown.front();
    // The last subview is drawn on top, so the guide lies over the rest of the screen. It covers
    // the full bounds and points at the middle of the canvas area.
    EXPECT_EQ(screen->view()->subviews().back().get(), &guide);
    EXPECT_EQ(guide.frame(), screen->view()->bounds());
    EXPECT_EQ(guide.targetPoint(), screen->mainContainerView->center());
    EXPECT_EQ(guide.imageView()->center(), screen->mainContainerView->center());
    EXPECT_TRUE(defaults.boolForKey("kHasShowMoveImageGuide").value_or(false));

    // A touch anywhere takes it away; a later resize shows nothing.
    tap(gfx::Point{20, 20});
    runTurns(1);
    EXPECT_TRUE(guides().empty());
    // The flag was stored when the guide first appeared, so another finished resize adds nothing.
    screen->customResizeView()->resizeFinished();
    runTurns(1);
    EXPECT_TRUE(guides().empty());
}

} // namespace
} // namespace ai
