// The cutout screen's guides: the first-mask tips and the precise hints, the one-time tool overlays and
// help-button flips, the help pages, and where the bottom bars and the banner go.
#include "support/AutoCutoutFixture.h"

#include <cutout/EraserMenuView.h>
#include <cutout/MagicMenuView.h>

#include <components/HelpTipsViewController.h>
#include <foundation/BaseButton.h>
#include <foundation/BubbleMessageView.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>
#include <foundation/ads/ADBannerView.h>
#include <help/EraserHelpController.h>
#include <help/HelpAnimationController.h>
#include <help/HelpTipsForAutoViewController.h>
#include <help/HelpTipsForEraserViewController.h>
#include <help/HelpTipsForLassoViewController.h>
#include <help/HelpTipsForMagicViewController.h>
#include <help/LassoHelpController.h>
#include <help/RepairHelpController.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <ui/Label.h>

#include <cmath>
#include <typeindex>

#if defined(__SANITIZE_THREAD__)
// Pango loads fontconfig on a thread of its own and hands over through GLib's futex locks, which
// ThreadSanitizer cannot see; the first text layout of the screen's menus reports it.
extern "C" const char* __tsan_default_suppressions() {
    // The ThreadSanitizer runtime looks this function up by its plain C name, hence the extern
    // "C". Each line drops race reports whose stacks touch that library, and races elsewhere are
    // still reported.
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpango-1.0.so\n";
}
#endif

namespace cutout::screentest {
namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using foundation::LanguageUtil;

// Finds the tips among the screen's child controllers and returns null when there are none. The
// pointer does not own them, so ask again after a step that may close the tips.
HelpTipsViewController* tipsOver(CutoutController& screen) {
    for (const auto& child : screen.children())
        if (auto* tips = dynamic_cast<HelpTipsViewController*>(child.get()))
            return tips;
    return nullptr;
}

class GuidesTest : public AutoCutoutTest {
protected:
    // Clears the seen marks before each test, so that every test starts as a first visit, whatever
    // ran before it.
    GuidesTest() { forgetGuides(); }

    // Opens on the device's cutout and lets a mask arrive and its end play.
    void openWithMask() {
        // Counted before opening, because a test may open the screen more than once. The wait is
        // then for this opening's own request and not for an earlier one.
        const std::size_t before = heldSource->requests();
        openNow(model({300, 400}, true));
        ASSERT_TRUE(waitForMaskRequest(before + 1));
        // At 384 by 512 the mask has the same 3:4 shape as the 300 by 400 photo.
        answerMask(columnsMask(384, 512, 0, 384));
        // Stops as soon as the loading view is gone and gives up after 20 steps of half a second,
        // so a view that never leaves cannot hang the test.
        for (int i = 0; i < 20 && screen->aiCutout().aiLoadingView(); ++i)
            advance(0.5);
    }
    // Asks the navigation controller, which is where the overlays and help pages are presented.
    // Null means that nothing is up.
    ui::ViewController* presented() { return screen->navigationController()->presentedViewController(); }
    // Lets a flip run out.
    void endFlip() { advance(3.1); }
    // A horizontal mirror makes the transform's x scale negative.
    bool helpMirrored() { return screen->views().helpButton().transform().a < 0; }
    // Marks every guide as seen, so that no tips, overlay or automatic flip gets in the way. Call
    // it before opening the screen.
    void markGuidesSeen() {
        for (const char* key : guideKeys)
            defaults->setBool(key, true);
    }
};

TEST_F(GuidesTest, TheFirstMaskShowsTwoTipsThenThePreciseHints) {
    openWithMask();
    auto* tips = tipsOver(*screen);
    ASSERT_TRUE(tips);
    // The mark is set once the tips appear, not after the last one is read. A missing key counts
    // as unseen.
    EXPECT_TRUE(defaults->boolForKey(CutoutController::kHasShowCutoutGuide1).value_or(false));
    EXPECT_EQ(tips->tipLabel()->text(), LanguageUtil::stringWithKey("hint_recover_original"));
    EXPECT_FALSE(screen->aiCutout().preciseAIMessageView());
    // The first call moves on to the second tip, and the next one closes the tips. The bubble must
    // stay away until then.
    tips->shouldShowNext();
    EXPECT_EQ(tips->tipLabel()->text(), LanguageUtil::stringWithKey("hint_change_background"));
    EXPECT_FALSE(screen->aiCutout().preciseAIMessageView());
    tips->shouldShowNext();
    settle();
    EXPECT_FALSE(tipsOver(*screen));

    // Then the bubble over the strip and the breathing dot of the precise tool.
    auto* bubble = screen->aiCutout().preciseAIMessageView();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->superview(), screen->view().get());
    EXPECT_FALSE(bubble->isUserInteractionEnabled());
    // The view is 50 high and starts 54 above the bottom bar, which leaves a gap of 4. It begins
    // at 12 and reaches the screen's right edge, so the gap on the right can only be checked by
    // the pixels drawn.
    EXPECT_EQ(bubble->frame(), (gfx::Rect{12, screen->views().bottomView().frame().minY() - 54,
                                          screen->view()->bounds().size.width - 12, 50}));
    EXPECT_TRUE(screen->views().mainMenuView().shouldShowPreciseAnimation());
    // The bubble itself keeps off the screen's right edge by the gap it keeps on the left.
    settle();
    const double middle = bubble->frame().minY() + 20;
    const double width = screen->view()->bounds().size.width;
    const auto main = foundation::ColorUtilities::mainColor().components();
    // Colour components run from 0 to 1 and pixels from 0 to 255, so each is scaled and rounded.
    const testkit::Pixel bubbleColour{int(std::lround(main.red * 255)), int(std::lround(main.green * 255)),
                                      int(std::lround(main.blue * 255)), 255};
    // The samples lie 14 points in from each side, just inside the 12-point gaps. The one 4 points
    // from the right edge must differ clearly from the bubble's colour, hence the wider tolerance
    // of 40.
    EXPECT_TRUE(pixelNear({14, middle}, bubbleColour, 6));
    EXPECT_TRUE(pixelNear({width - 14, middle}, bubbleColour, 6));
    EXPECT_FALSE(pixelNear({width - 4, middle}, bubbleColour, 40)) << "the bubble touches the screen's edge";

    // Choosing a tool takes the bubble away for good; the next photo goes straight to the dot.
    const std::weak_ptr<ui::View> shown = bubble->weakAs<ui::View>();
    choose(CutoutMenuType::lasso);
    EXPECT_FALSE(screen->aiCutout().preciseAIMessageView());
    // The weak pointer shows that the view was destroyed and not just taken off the screen, so
    // bubble must not be used from here on.
    EXPECT_TRUE(shown.expired());
    close();
    openWithMask();
    // Closing the screen does not clear the marks, so this second opening finds the first guide
    // already seen.
    EXPECT_FALSE(tipsOver(*screen));
    EXPECT_FALSE(screen->aiCutout().preciseAIMessageView());
    EXPECT_TRUE(screen->views().mainMenuView().shouldShowPreciseAnimation());
}

TEST_F(GuidesTest, RepairFirstShowsTheEraserOverlayAndTheEraserThenOnlyFlips) {
    openWithMask();
    // Two steps close the first-mask tips, which would otherwise still be up when the tool is
    // chosen.
    tipsOver(*screen)->shouldShowNext();
    tipsOver(*screen)->shouldShowNext();
    settle();

    choose(CutoutMenuType::repair);
    // The cast gives null both when nothing is presented and when another overlay is, so the next
    // check covers both.
    auto* overlay = dynamic_cast<help::HelpTipsForEraserViewController*>(presented());
    ASSERT_TRUE(overlay);
    // Repair points at the eraser's panel, because both tools use this overlay. That is why the
    // eraser shows none later in this test.
    EXPECT_EQ(overlay->targetView().get(), &screen->views().eraserMenuView());
    EXPECT_EQ(overlay->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    // The overlay's own mark is set when it is shown, while the mark for repair is checked only
    // after it closes. The flip waits for the closing too.
    EXPECT_TRUE(defaults->boolForKey(CutoutController::kHasShowCutoutGuide2).value_or(false));
    EXPECT_FALSE(screen->guides().helpAniIng());

    // Closing the overlay flips the help button and marks repair.
    overlay->dismissTips();
    settle();
    EXPECT_FALSE(presented());
    EXPECT_TRUE(defaults->boolForKey(CutoutController::kHasShowCutoutGuideRepair).value_or(false));
    EXPECT_TRUE(screen->guides().helpAniIng());
    // The flip has to run out before the next tool is chosen, because a request made during a flip
    // is dropped.
    endFlip();
    EXPECT_FALSE(screen->guides().helpAniIng());

    // The eraser: no overlay, one flip; then nothing.
    choose(CutoutMenuType::eraser);
    EXPECT_FALSE(presented());
    EXPECT_TRUE(screen->guides().helpAniIng());
    EXPECT_TRUE(defaults->boolForKey(CutoutController::kHasShowCutoutGuideEraser).value_or(false));
    endFlip();
    // Each tool flips the button once. With both marks set, choosing the eraser again does
    // nothing.
    choose(CutoutMenuType::eraser);
    EXPECT_FALSE(presented());
    EXPECT_FALSE(screen->guides().helpAniIng());
}

TEST_F(GuidesTest, MagicAutoAndLassoShowTheirOverlaysOnce) {
    openWithMask();
    tipsOver(*screen)->shouldShowNext();
    tipsOver(*screen)->shouldShowNext();
    settle();
    // Magic and auto share one panel and so one target, and are told apart by the overlay's type.
    // The lasso has no panel here and points at the whole screen view.
    const struct {
        CutoutMenuType tool;
        std::type_index overlay;
        ui::View* target;
    } cases[] = {
        {CutoutMenuType::magic, typeid(help::HelpTipsForMagicViewController), &screen->views().magicMenu()},
        {CutoutMenuType::auto_, typeid(help::HelpTipsForAutoViewController), &screen->views().magicMenu()},
        {CutoutMenuType::lasso, typeid(help::HelpTipsForLassoViewController), screen->view().get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.tool));
        choose(c.tool);
        auto* overlay = dynamic_cast<help::ToolTipsOverlayController*>(presented());
        ASSERT_TRUE(overlay);
        // Compares the exact run-time type, which a cast to the shared base class would not tell.
        EXPECT_EQ(std::type_index(typeid(*overlay)), c.overlay);
        EXPECT_EQ(overlay->targetView().get(), c.target);
        overlay->dismissTips();
        settle();
        EXPECT_TRUE(screen->guides().helpAniIng());
        endFlip();
        // The second visit shows nothing and does not flip.
        choose(c.tool);
        EXPECT_FALSE(presented());
        EXPECT_FALSE(screen->guides().helpAniIng());
    }
}

TEST_F(GuidesTest, TheFlipEndsUnmirroredAfterThreeSecondsAndDropsOverlappingRequests) {
    markGuidesSeen();
    open(model({300, 400}));
    // Kept to compare with at the end, since the flip must return the button to precisely this
    // transform.
    const auto start = screen->views().helpButton().transform();
    screen->guides().flipHelpButton();
    EXPECT_TRUE(screen->guides().helpAniIng());
    // The first mirror is in place as soon as the flip is requested, before any time passes.
    EXPECT_TRUE(helpMirrored());
    // A second request while flipping changes nothing.
    screen->guides().flipHelpButton();
    EXPECT_TRUE(helpMirrored());
    // Together with the next step this makes 3.1 seconds, just past the end. Had the second
    // request been queued or restarted the flip, it would still be running then.
    advance(2.9);
    EXPECT_TRUE(screen->guides().helpAniIng());
    advance(0.2);
    EXPECT_FALSE(screen->guides().helpAniIng());
    EXPECT_EQ(screen->views().helpButton().transform(), start);
    // Four mirrors in all: a new flip can start and ends the same way.
    screen->guides().flipHelpButton();
    advance(3.1);
    EXPECT_EQ(screen->views().helpButton().transform(), start);
}

TEST_F(GuidesTest, HelpOpensThePageOfTheChosenTool) {
    markGuidesSeen();
    open(model({300, 400}));
    const struct {
        CutoutMenuType tool;
        // Empty for the tools that have no help page.
        std::optional<std::type_index> page;
        // Magic, auto and smooth open the same page class, so only the title shows which one came
        // up. It is null where the type is enough.
        const char* title;
    } cases[] = {
        {CutoutMenuType::eraser, typeid(help::EraserHelpController), nullptr},
        {CutoutMenuType::repair, typeid(help::RepairHelpController), nullptr},
        {CutoutMenuType::lasso, typeid(help::LassoHelpController), nullptr},
        {CutoutMenuType::magic, typeid(help::HelpAnimationController), "text_magic"},
        {CutoutMenuType::auto_, typeid(help::HelpAnimationController), "text_auto"},
        {CutoutMenuType::smooth, typeid(help::HelpAnimationController), "text_smooth"},
        {CutoutMenuType::precise, std::nullopt, nullptr},
        {CutoutMenuType::ai, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.tool));
        screen->views().mainMenuView().setSelectType(c.tool);
        // Reading the events also empties the list, so this call throws away what came before and
        // the next one sees only the help tap.
        events();
        screen->guides().helpAction();
        // The tap is logged for tools without a page too, so this check stands before the page is
        // looked at.
        EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>{{"CutClick", "Q&A"}}));
        settle();
        auto* page = presented();
        if (!c.page) {
            EXPECT_FALSE(page);
            continue;
        }
        ASSERT_TRUE(page);
        EXPECT_EQ(std::type_index(typeid(*page)), *c.page);
        EXPECT_EQ(page->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
        if (c.title) {
            EXPECT_EQ(dynamic_cast<help::HelpAnimationController&>(*page).titleText(),
                      LanguageUtil::stringWithKey(c.title));
        }
        // Closed without animation and settled, so that the next tool starts with nothing
        // presented.
        page->dismiss(false);
        settle();
    }
}

// Puts a recording ad service in place of the shared one, so that banner requests can be counted
// and always get filled.
class BannerTest : public CutoutScreenTest {
protected:
    BannerTest() {
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        // Must happen before a test opens the screen, which asks for its banner on the way. The
        // destructor takes the service out again, so that it does not leak into later tests.
        services::Ads::setShared(ads);
    }
    ~BannerTest() override { services::Ads::setShared(nullptr); }
    // Counts the banner requests in the recorded operations, over the whole life of this recorder.
    std::size_t bannerRequests() {
        const auto operations = ads->operations();
        return std::size_t(std::count(operations.begin(), operations.end(), "requestBanner"));
    }
    // Initialised before the constructor's body runs, which already uses it.
    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
};

TEST_F(BannerTest, TheBarsSitAboveTheBottomAndASecondLayoutReloadsTheSameBanner) {
    // The positions below hold only without a safe area at the bottom, so the test stops here if
    // there is one.
    ASSERT_EQ(foundation::safeAreaBottom(), 0);
    open(model({300, 400}));
    const double height = foundation::screenHeight();
    // The banner takes the lowest 50 of these 114 points, which leaves 64 between the menu's top
    // and the banner.
    EXPECT_EQ(screen->views().mainMenuView().frame().minY(), height - 114);
    auto& holder = screen->views().adsBannerView();
    EXPECT_FALSE(holder.isHidden());
    EXPECT_EQ(holder.bounds(), (gfx::Rect{0, 0, foundation::screenWidth(), 50}));
    EXPECT_EQ(holder.center(), (gfx::Point{foundation::screenWidth() / 2, height - 25}));
    // The last subview is drawn on top, so no other view of the screen covers the banner.
    EXPECT_EQ(screen->view()->subviews().back().get(), &holder);
    // Searches the holder again at each call, so the two layouts can be compared by the number and
    // identity of their banners.
    auto banners = [&] {
        std::vector<ui::View*> found;
        for (const auto& subview : holder.subviews())
            if (dynamic_cast<foundation::ADBannerView*>(subview.get()))
                found.push_back(subview.get());
        return found;
    };
    ASSERT_EQ(banners().size(), 1u);
    ui::View* first = banners().front();
    // The 320 × 50 banner hangs from the holder's top, centred across it.
    EXPECT_EQ(first->frame(), (gfx::Rect{(holder.bounds().size.width - 320) / 2, 0, 320, 50}));
    // How many requests the opening makes is left open. The second layout is measured against this
    // count.
    const std::size_t requests = bannerRequests();
    EXPECT_GE(requests, 1u);

    // Laying out again must keep the existing banner and ask for one new ad: still one view, the
    // same pointer and exactly one more request.
    screen->views().layoutBottomBars(screen->originalImage().get(), screen->gestures().transform());
    runTurns(2);
    ASSERT_EQ(banners().size(), 1u);
    EXPECT_EQ(banners().front(), first);
    EXPECT_EQ(bannerRequests(), requests + 1);
}

} // namespace
} // namespace cutout::screentest
