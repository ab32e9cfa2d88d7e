// The cutout screen's automatic masks: which kind opens, the loading veil, how each answer reaches the
// bitmap, the caches, failures, and a screen closed while a request runs.
#include "support/AutoCutoutFixture.h"

#include <cutout/EraserMenuView.h>
#include <cutout/KOPortraitSegmentation.h>

#include <components/HelpTipsViewController.h>
#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkStatusViewController.h>
#include <help/AiLoadingAnimationView.h>

#include <ui/ImageView.h>
#include <ui/ProgressHUD.h>

#include <testkit/Pixels.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
// Pango loads fontconfig on a thread of its own and hands over through GLib's futex locks, which
// ThreadSanitizer cannot see; the first text layout of the screen's menus reports it.
extern "C" const char* __tsan_default_suppressions() {
    // Adjacent literals join into one string, and the sanitizer reads one suppression per line, so
    // each entry needs its own newline. A race entry drops the data race reports whose stack
    // passes through the named library; races in the screen's own code are still reported unless
    // such a library is on the stack.
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpango-1.0.so\n";
}
#endif

namespace cutout::screentest {
namespace {

// Built during static initialisation, before main starts any test, and destroyed after main
// returns, so one folder serves every test in the program.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using foundation::KOServicesError;

// A mask of `width` × `height` pixels, opaque where `keep(x, y)` holds.
template <class Keep> std::shared_ptr<gfx::Image> maskWhere(int width, int height, Keep keep) {
    // One byte per pixel, row by row, all transparent to begin with; only kept pixels are written.
    // In a 50 × 100 mask the pixel (24, 3) is byte 3 * 50 + 24 = 174.
    std::vector<std::uint8_t> alpha(std::size_t(width) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (keep(x, y))
                alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 255;
    return gfx::Image::fromMask(alpha, width, height);
}

// Set before a segmentation below is made: its models load from here, on the library's queue.
std::filesystem::path g_emptyModels;

// Replaces only the place where the models are looked for, so the rest of the real segmentation
// class still runs. The folder is read from the global at each call, which is why the global must
// be filled in first.
class EmptyModelsSegmentation : public KOPortraitSegmentation {
protected:
    std::filesystem::path modelsBundlePath() const override { return g_emptyModels; }
};

// Finds the help tips among the screen's children, or gives null when none are up, so tests also
// use it as a yes or no. The pointer is borrowed from the screen's child list: look it up again
// after anything that may close the tips.
HelpTipsViewController* tipsOver(CutoutController& screen) {
    for (const auto& child : screen.children())
        if (auto* tips = dynamic_cast<HelpTipsViewController*>(child.get()))
            return tips;
    return nullptr;
}

// The same search for the failure page. Retrying or closing takes the page out of the children, so
// a pointer from before that must not be used afterwards.
foundation::NetworkStatusViewController* statusPageOver(CutoutController& screen) {
    for (const auto& child : screen.children())
        if (auto* page = dynamic_cast<foundation::NetworkStatusViewController*>(child.get()))
            return page;
    return nullptr;
}

// Adds shorthand readers of the open screen's state to the shared fixture. They go straight
// through the screen pointer, so a test must have opened a screen and not yet closed it.
class AutoCutout : public AutoCutoutTest {
protected:
    std::vector<std::uint8_t> bitmapAlpha() { return alphaOf(*screen->canvas().eraserUtil()->image()); }
    // The bitmap has four bytes per pixel with alpha last, rows from the top. At a width of 256,
    // the pixel (120, 511) has its alpha at byte (511 * 256 + 120) * 4 + 3 = 523747. The
    // coordinates are not checked against the bitmap's size.
    int bitmapAlphaAt(int x, int y) {
        auto* util = screen->canvas().eraserUtil();
        return util
            ->bitmapData()[(std::size_t(y) * std::size_t(util->pixelsWide()) + std::size_t(x)) * 4 + 3];
    }
    // The veil outlives a mask's arrival: it stays until the end animation is over. A true result
    // therefore does not prove that a request is still running.
    bool loading() { return screen->aiCutout().aiLoadingView() != nullptr; }
    // Lets the end animation run out.
    void finishEndAnimation() {
        // Stops as soon as the veil is gone and gives up without a failure after 20 steps of 0.5,
        // that is 10 seconds. A test that depends on the veil being gone has to check loading()
        // itself.
        for (int i = 0; i < 20 && loading(); ++i)
            advance(0.5);
    }
    // The controls a running request disables.
    std::vector<bool> controlsEnabled() {
        // The order is save, undo, redo, main menu; the expected vectors in the tests rely on it.
        return {screen->views().saveButton().isEnabled(), screen->views().undoButton().isEnabled(),
                screen->views().redoButton().isEnabled(),
                screen->views().mainMenuView().isUserInteractionEnabled()};
    }
};

// The stored kind is 0 for the cutout made on the device and 1 for the one from the server. A
// stored 1 is followed only while the network is reachable; otherwise the device tool opens and
// the stored value is rewritten to 0, as the last case shows.
TEST_F(AutoCutout, TheLastKindAndTheNetworkChooseWhichCutoutOpens) {
    const struct {
        std::optional<int> stored;
        bool reachable;
        CutoutMenuType tool;
        int storedAfter;
    } cases[] = {
        {std::nullopt, true, CutoutMenuType::ai, 0},
        {0, true, CutoutMenuType::ai, 0},
        {1, true, CutoutMenuType::precise, 1},
        {1, false, CutoutMenuType::ai, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "stored " << c.stored.value_or(-1) << " reachable " << c.reachable);
        // Earlier cases leave a value behind, so the key is removed first; otherwise the case
        // without a stored kind would only be right when it runs first.
        defaults->removeObject(CutoutController::kAICoutOutType);
        if (c.stored)
            defaults->setInteger(CutoutController::kAICoutOutType, *c.stored);
        setReachable(c.reachable);
        // The held source serves all the cases and its count keeps growing, so the wait below asks
        // for one request more than there were before this screen opened.
        const std::size_t maskRequests = heldSource->requests();
        const std::size_t serverRequests = servers.empty() ? 0 : server().requests();
        openNow(model({300, 400}, true));
        EXPECT_EQ(screen->views().mainMenuView().selectType(), c.tool);
        // Opening with a tool is not a switch between tools, so there is no previous tool to
        // return to.
        EXPECT_EQ(screen->views().mainMenuView().preSelectType(), CutoutMenuType::unknown);
        EXPECT_EQ(defaults->integerForKey(CutoutController::kAICoutOutType), c.storedAfter);
        if (c.tool == CutoutMenuType::ai) {
            EXPECT_TRUE(waitForMaskRequest(maskRequests + 1));
            // The request is answered before the screen closes, so none is left pending when the
            // next case takes its counts.
            EXPECT_TRUE(heldSource->answer(nullptr));
        } else {
            EXPECT_TRUE(waitForServerRequest(serverRequests + 1));
            EXPECT_TRUE(server().answer(nullptr, KOServicesError::cancel()));
        }
        heldSource->drain();
        runTurns(2);
        close();
        // Without this, server() in a later case could mean the server of a screen that is already
        // closed.
        servers.clear();
    }
}

// Looks at rendered pixels and not at view properties, so it also catches a veil that is present
// but hides the photo or is drawn in the wrong order.
TEST_F(AutoCutout, WhileTheMaskIsMadeThePhotoStaysInSightDimmedUnderATurningArc) {
    openNow(model({200, 400}, true));
    ASSERT_TRUE(waitForMaskRequest());
    ASSERT_TRUE(loading());
    EXPECT_TRUE(screen->aiCutout().aiLoadingView()->animationView()->isAnimationPlaying());
    advance(0.25);

    // Away from the arc, the photo's red and blue halves show through the veil, dimmed.
    const gfx::Rect canvas =
        screen->views().gestureView().convert(screen->views().gestureView().bounds(), nullptr);
    // Fifteen percent in from the top and the sides is well clear of the arc, which turns around
    // the centre.
    const double top = canvas.minY() + canvas.size.height * 0.15;
    // Full red or blue, 255, comes through the veil at 60 percent: 255 * 0.6 = 153. The tolerance
    // of 12 leaves room for scaling and blending.
    EXPECT_TRUE(pixelNear({canvas.minX() + canvas.size.width * 0.15, top}, {153, 0, 0, 255}, 12));
    EXPECT_TRUE(pixelNear({canvas.maxX() - canvas.size.width * 0.15, top}, {0, 0, 153, 255}, 12));

    // The arc: somewhere on its circle (it turns) the app's pink, drawn over the veil.
    auto& container = screen->views().containerView();
    const gfx::Rect area = container.convert(container.bounds(), nullptr);
    // The arc's radius is 8 percent of the container's longer side, so a container of 400 × 800
    // gives 64. If the drawn radius changes, this must follow, or the samples miss the stroke.
    const double radius = 8 * std::max(area.size.width, area.size.height) / 100;
    int pink = 0;
    // The angle of the arc at this moment is not known, so the whole circle is sampled every 15
    // degrees. An arc longer than that is hit at whatever angle it stands.
    for (int step = 0; step < 24; ++step) {
        const double angle = step * 2 * M_PI / 24;
        const auto pixel =
            pixelAt({area.midX() + radius * std::cos(angle), area.midY() + radius * std::sin(angle)});
        // Each comparison adds 0 or 1. Samples falling on the gap in the circle count nothing,
        // which is why a single hit is enough below.
        pink += std::abs(pixel.r - 252) < 30 && std::abs(pixel.g - 66) < 30 && std::abs(pixel.b - 107) < 30;
    }
    EXPECT_GT(pink, 0);

    // Even an answer without a mask has to end the loading; the veil goes once the end animation
    // has run.
    answerMask(nullptr);
    finishEndAnimation();
    EXPECT_FALSE(loading());
}

// Follows one device mask through its whole life: request, drawing, step, end animation, and reuse
// from the cache. The expected step counts build on each other, so an action added in the middle
// shifts the later ones.
TEST_F(AutoCutout, TheDeviceMaskIsDrawnStretchedSavedCachedAndReusedWithoutARequest) {
    openNow(model({200, 400}, true));
    ASSERT_TRUE(waitForMaskRequest());
    // While the request runs the veil covers the canvas and nothing else can start.
    ASSERT_TRUE(loading());
    EXPECT_EQ(screen->aiCutout().aiLoadingView()->frame(), screen->views().containerView().frame());
    EXPECT_EQ(screen->aiCutout().aiLoadingView()->superview(), screen->view().get());
    EXPECT_EQ(controlsEnabled(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(screen->views().maskView().image(), screen->canvas().initMaskImage());
    // The state at opening already counts as a step, so one is the baseline and the first mask
    // makes it two.
    EXPECT_EQ(steps(), 1u);

    // A 50 × 100 mask keeping its left half covers the whole 256 × 512 bitmap.
    answerMask(maskWhere(50, 100, [](int x, int) { return x < 25; }));
    // The 200 × 400 photo is worked on as a 256 × 512 bitmap, so the mask is enlarged 5.12 times
    // and its edge at column 25 lands on 128. Columns 120 and 136 lie 8 pixels to either side, out
    // of reach of the smoothing along that edge.
    ASSERT_EQ(screen->canvas().eraserUtil()->pixelsWide(), 256);
    EXPECT_EQ(bitmapAlphaAt(0, 0), 255);
    EXPECT_EQ(bitmapAlphaAt(120, 511), 255);
    EXPECT_EQ(bitmapAlphaAt(136, 0), 0);
    EXPECT_EQ(bitmapAlphaAt(255, 511), 0);
    ASSERT_TRUE(screen->aiCutout().quickAIImage());
    // The cached image holds the mask already stretched to the bitmap's size, not the 50 × 100
    // answer, so the two alpha arrays can be compared byte for byte.
    EXPECT_EQ(alphaOf(*screen->aiCutout().quickAIImage()), bitmapAlpha());
    EXPECT_EQ(screen->views().maskView().image(), screen->aiCutout().quickAIImage());
    EXPECT_EQ(steps(), 2u);

    // The end plays over a tinted canvas, then the veil goes and the controls come back.
    ASSERT_TRUE(loading());
    // This has to be read before the end animation runs out, because the canvas goes back to clear
    // together with the veil.
    const auto tint = screen->views().gestureView().backgroundColor();
    ASSERT_TRUE(tint);
    const auto main = foundation::ColorUtilities::mainColor().components();
    EXPECT_NEAR(tint->components().red, main.red, 1e-6);
    EXPECT_NEAR(tint->components().alpha, 0.6, 1e-6);
    finishEndAnimation();
    EXPECT_FALSE(loading());
    EXPECT_EQ(controlsEnabled(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(screen->views().gestureView().backgroundColor(), gfx::Color::clear());

    // The tips of the first mask are up; close them before choosing again.
    auto* tips = tipsOver(*screen);
    ASSERT_TRUE(tips);
    // There are two tips in a row: the first call moves on to the second tip and the second call
    // closes them.
    tips->shouldShowNext();
    tips->shouldShowNext();
    settle();
    ASSERT_FALSE(tipsOver(*screen));

    // Erase everything, then choose the on-device tool again: the cached mask comes back at once.
    choose(CutoutMenuType::eraser);
    // With the bitmap wiped, the comparison at the end can only hold if the cached mask is really
    // drawn again. The reset goes straight to the eraser helper and adds no step.
    screen->canvas().eraserUtil()->reset(nullptr);
    choose(CutoutMenuType::ai);
    EXPECT_FALSE(loading());
    EXPECT_FALSE(tipsOver(*screen));
    EXPECT_EQ(heldSource->requests(), 1u);
    // Drawing the cached mask again is a step of its own, so undo can take it back.
    EXPECT_EQ(steps(), 3u);
    EXPECT_EQ(bitmapAlpha(), alphaOf(*screen->aiCutout().quickAIImage()));
    EXPECT_EQ(screen->views().maskView().image(), screen->aiCutout().quickAIImage());
}

// Runs the same expectations twice: with a held source that answers null, and with the real
// segmentation class pointed at an empty folder. Both must end in the same state, so the screen
// need not tell a missing model from a missing subject.
TEST_F(AutoCutout, NoDeviceMaskLeavesTheBitmapShownAndSavesNoStepButTheGuideRuns) {
    testkit::TemporaryFolder emptyModels;
    // The order matters: the folder must be known before the segmentation is created on the next
    // line, since loading starts from there on another queue.
    g_emptyModels = emptyModels.path();
    auto real = OrlinPortraitSegmentation::create<EmptyModelsSegmentation>();

    for (const bool realSegmentation : {false, true}) {
        SCOPED_TRACE(realSegmentation ? "a segmentation without its models" : "a fake answering none");
        // The guide runs once and is then remembered, so the mark is cleared for each round;
        // otherwise no tips would appear in the second one.
        defaults->removeObject(CutoutController::kHasShowCutoutGuide1);
        segmentation = realSegmentation ? std::shared_ptr<PortraitMaskSource>() : heldSource;
        if (realSegmentation)
            AICutout::setCoreMLManagerFactory([real] {
                return std::make_shared<CoreMLManager>(
                    std::static_pointer_cast<KOPortraitSegmentation>(real));
            });
        // Reading the events also empties them. This call throws away what came earlier, so the
        // count of exactly one failure below belongs to this round alone.
        events();
        openNow(model({300, 400}, true));
        const auto before = bitmapAlpha();
        if (realSegmentation) {
            // The real segmentation has no held request to wait for. The sign of its answer is
            // that the mask view stops showing the initial image, which happens even when there is
            // no mask.
            ASSERT_TRUE(runUntil(
                [&] { return screen->views().maskView().image() != screen->canvas().initMaskImage(); }, 20));
        } else {
            ASSERT_TRUE(waitForMaskRequest());
            answerMask(nullptr);
        }
        EXPECT_EQ(bitmapAlpha(), before);
        EXPECT_FALSE(screen->aiCutout().quickAIImage());
        ASSERT_TRUE(screen->views().maskView().image());
        // The image shown is a new object with the same content, so the alpha values are compared
        // and not the pointers.
        EXPECT_EQ(alphaOf(*screen->views().maskView().image()), before);
        EXPECT_EQ(steps(), 1u);
        EXPECT_TRUE(tipsOver(*screen));
        finishEndAnimation();
        EXPECT_FALSE(loading());
        const auto tracked = events();
        EXPECT_EQ(std::count(tracked.begin(), tracked.end(),
                             std::pair<std::string, std::string>{"AICutOut_Fail", "Empty"}),
                  1);
        close();
    }
}

// The limit is tested from both sides: alpha 10 over the whole mask is still no subject, while 100
// pixels at alpha 11 are one.
TEST_F(AutoCutout, AMaskThatKeepsNothingVisibleIsNoMaskAndTheUserIsTold) {
    // Below alpha 11 nothing counts as visible; one faint patch at 11 is a subject.
    const auto filled = [](std::uint8_t alpha, std::uint8_t patch) {
        // The patch covers columns 5 to 14 and rows 10 to 19, so 100 of the 1200 pixels; the rest
        // take the first value.
        std::vector<std::uint8_t> bytes(30 * 40, alpha);
        for (int y = 10; y < 20; ++y)
            for (int x = 5; x < 15; ++x)
                bytes[std::size_t(y) * 30 + std::size_t(x)] = patch;
        return bytes;
    };
    // The third case is a 2 × 2 colour image whose 16 bytes are all 10, alpha included, so the
    // limit is also checked on an answer that is not a plain mask.
    const struct {
        const char* name;
        std::shared_ptr<gfx::Image> mask;
        bool subject;
    } cases[] = {
        {"clear", gfx::Image::fromMask(filled(0, 0), 30, 40), false},
        {"a ghost at alpha 10", gfx::Image::fromMask(filled(10, 10), 30, 40), false},
        {"a ghost as colour pixels",
         gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 2, 2, std::vector<std::uint8_t>(16, 10)), false},
        {"a faint patch at alpha 11", gfx::Image::fromMask(filled(0, 11), 30, 40), true},
    };
    const std::string told = foundation::LanguageUtil::stringWithKey("cutout_no_subject");
    // Makes sure a real text stands behind the key; otherwise the toast checks could pass by
    // comparing the bare key with itself.
    ASSERT_NE(told, "cutout_no_subject");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.mask);
        // Results gather over the cases, and the one read at the end is the front, so the list
        // must start empty.
        results.clear();
        events();
        const std::size_t maskRequests = heldSource->requests();
        openNow(model({300, 400}, true));
        const auto whole = bitmapAlpha();
        ASSERT_TRUE(waitForMaskRequest(maskRequests + 1));
        answerMask(c.mask);

        const auto tracked = events();
        const auto failures = std::count(tracked.begin(), tracked.end(),
                                         std::pair<std::string, std::string>{"AICutOut_Fail", "Empty"});
        // Evaluated anew at each call, because it is asked once right after the answer and once
        // two seconds later. Visibility is tested first, so current() is only followed while a
        // toast is up.
        const auto telling = [&] {
            return ui::ProgressHUD::isVisible() && ui::ProgressHUD::current()->status() == told;
        };
        const bool toldNoSubject = telling();
        if (c.subject) {
            EXPECT_NE(bitmapAlpha(), whole);
            EXPECT_TRUE(screen->aiCutout().quickAIImage());
            EXPECT_EQ(steps(), 2u);
            EXPECT_FALSE(toldNoSubject);
            EXPECT_EQ(failures, 0);
        } else {
            // As with no mask at all: the whole photo stays, nothing is cached or saved as a step.
            EXPECT_EQ(bitmapAlpha(), whole);
            EXPECT_FALSE(screen->aiCutout().quickAIImage());
            ASSERT_TRUE(screen->views().maskView().image());
            EXPECT_EQ(alphaOf(*screen->views().maskView().image()), whole);
            EXPECT_EQ(steps(), 1u);
            EXPECT_TRUE(toldNoSubject);
            EXPECT_EQ(failures, 1);
            // Long enough to be read.
            advance(2);
            EXPECT_TRUE(telling());
        }
        EXPECT_TRUE(tipsOver(*screen));
        finishEndAnimation();
        EXPECT_FALSE(loading());

        // ✓ hands over what the bitmap keeps: without a subject, the whole photo.
        screen->saveAction();
        // The result of saving arrives later and not from the call itself, so the test waits for
        // it.
        ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
        const auto& saved = results.front().saveImage;
        ASSERT_TRUE(saved);
        // Without a subject nothing is cropped: the saved image has the original's size, and (10,
        // 10) lies in the photo's red left half. For the faint subject only the existence of an
        // image is checked.
        if (!c.subject) {
            EXPECT_EQ(saved->pixelWidth(), results.front().originalImage->pixelWidth());
            EXPECT_EQ(saved->pixelHeight(), results.front().originalImage->pixelHeight());
            EXPECT_TRUE(testkit::pixelNear(*saved, 10, 10, {255, 0, 0, 255}, 2));
        }
        // The toast is gone before the next photo.
        advance(3);
        EXPECT_FALSE(ui::ProgressHUD::isVisible());
        close();
        // The tips are expected in every case, so the guide must look unseen again before the next
        // screen opens.
        defaults->removeObject(CutoutController::kHasShowCutoutGuide1);
    }
}

// The photo is centred in a 512 × 512 square, and the same band has to be cut back out of the
// reply. An error in either direction shifts or squeezes the mask against the photo.
TEST_F(AutoCutout, TheServerGetsThePhotoFittedIn512AndOnlyItsPartOfTheReplyReachesTheBitmap) {
    defaults->setInteger(CutoutController::kAICoutOutType, 1);
    // For 300 × 400 the scale is 512 / 400 = 1.28, so the photo is 384 wide with (512 - 384) / 2 =
    // 64 empty columns on each side: 64 to 448. For 800 × 400 the scale is 0.64, the height 256
    // and the margin 128: rows 128 to 384.
    const struct {
        gfx::Size photo;
        // The photo's columns or rows in the request: [from, to).
        bool columns;
        int from, to;
    } cases[] = {
        {{300, 400}, true, 64, 448},
        {{800, 400}, false, 128, 384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo.width << " x " << c.photo.height);
        servers.clear();
        openNow(model(c.photo, true));
        ASSERT_TRUE(waitForServerRequest());
        EXPECT_TRUE(loading());
        EXPECT_EQ(heldSource->requests(), 0u);
        auto request = server().request(0);
        ASSERT_EQ(request->pixelWidth(), 512);
        ASSERT_EQ(request->pixelHeight(), 512);
        // The photo (red left half, blue right half) fills exactly the middle band.
        const int middle = 256;
        EXPECT_FALSE(testkit::pixelNear(*request, c.columns ? c.from - 1 : middle,
                                        c.columns ? middle : c.from - 1, {255, 0, 0, 255}, 40));
        if (c.columns) {
            // The end is exclusive: column 447 is the last one of the photo and column 448 is
            // already margin.
            EXPECT_TRUE(testkit::pixelNear(*request, c.from, middle, {255, 0, 0, 255}, 40));
            EXPECT_TRUE(testkit::pixelNear(*request, c.to - 1, middle, {0, 0, 255, 255}, 40));
            EXPECT_FALSE(testkit::pixelNear(*request, c.to, middle, {0, 0, 255, 255}, 40));
        } else {
            // A wide photo fills the full width, so x = 10 is inside its red half and only the row
            // decides between photo and margin.
            EXPECT_TRUE(testkit::pixelNear(*request, 10, c.from, {255, 0, 0, 255}, 40));
            EXPECT_TRUE(testkit::pixelNear(*request, 10, c.to - 1, {255, 0, 0, 255}, 40));
            EXPECT_FALSE(testkit::pixelNear(*request, 10, c.to, {255, 0, 0, 255}, 40));
        }

        // Opaque outside the photo's band, transparent inside: the bitmap ends fully transparent.
        const int from = c.from, to = c.to;
        const bool columns = c.columns;
        // If the whole reply were stretched over the bitmap, the opaque margins would show up as
        // opaque edges. Only a reply cut to the photo's band gives alpha 0 everywhere.
        answerServer(maskWhere(512, 512, [&](int x, int y) {
            const int along = columns ? x : y;
            return along < from || along >= to;
        }));
        ASSERT_TRUE(screen->aiCutout().preciseAIImage());
        const auto alpha = bitmapAlpha();
        EXPECT_EQ(std::count(alpha.begin(), alpha.end(), 0), std::ptrdiff_t(alpha.size()));
        EXPECT_EQ(screen->views().maskView().image(), screen->aiCutout().preciseAIImage());
        EXPECT_EQ(steps(), 2u);
        finishEndAnimation();
        EXPECT_EQ(controlsEnabled(), (std::vector<bool>{true, true, true, true}));

        // The cache answers the next choice of the tool without a request.
        choose(CutoutMenuType::eraser);
        choose(CutoutMenuType::precise);
        EXPECT_EQ(server().requests(), 1u);
        // Steps so far are the opening, the server's mask and the cached mask drawn again; going
        // to the eraser adds none.
        EXPECT_EQ(steps(), 3u);
        close();
    }
}

// A timeout is the failure that offers a retry. The test goes through it twice, once retried and
// once closed, with both kinds of timeout.
TEST_F(AutoCutout, AServerTimeOutOffersARetryAndClosingGoesBackToThePreviousTool) {
    open(model({300, 400}));
    ASSERT_EQ(screen->views().mainMenuView().selectType(), CutoutMenuType::eraser);
    // Kept so that the mask shown after the page is closed can be compared with the one from
    // before the precise tool was chosen.
    const auto eraserStep = screen->views().maskView().image();
    choose(CutoutMenuType::precise);
    // The kind is stored as soon as the tool is chosen, before any answer, so a failed cutout does
    // not undo it.
    EXPECT_EQ(defaults->integerForKey(CutoutController::kAICoutOutType), 1);
    ASSERT_TRUE(waitForServerRequest());
    answerServer(nullptr, KOServicesError::timeout(KOServicesError::Timeout::service));

    // A failure takes the veil away at once. Only an answered device or server cutout goes through
    // the end animation, so no time is advanced here.
    EXPECT_FALSE(loading());
    EXPECT_EQ(controlsEnabled(), (std::vector<bool>{true, true, true, true}));
    auto* page = statusPageOver(*screen);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, foundation::NetworkStatus::Timeout);
    EXPECT_EQ(page->message, foundation::LanguageUtil::stringWithKey("network_timeout"));
    EXPECT_FALSE(page->animation);
    ASSERT_TRUE(page->tryButton);
    EXPECT_FALSE(page->tryButton->isHidden());
    EXPECT_EQ(screen->views().maskView().image(), screen->canvas().initMaskImage());

    // Trying again takes the page away and sends a second request.
    tap(*page->tryButton);
    EXPECT_FALSE(statusPageOver(*screen));
    // The retry uses the same server object, so its count goes on to two.
    ASSERT_TRUE(waitForServerRequest(2));
    EXPECT_TRUE(loading());
    answerServer(nullptr, KOServicesError::timeout(KOServicesError::Timeout::upload));
    page = statusPageOver(*screen);
    ASSERT_TRUE(page);

    // Closing brings back the eraser (precise becomes the previous tool) and the current step's mask.
    page->close();
    EXPECT_FALSE(statusPageOver(*screen));
    EXPECT_EQ(screen->views().mainMenuView().selectType(), CutoutMenuType::eraser);
    EXPECT_EQ(screen->views().mainMenuView().preSelectType(), CutoutMenuType::precise);
    EXPECT_FALSE(screen->views().eraserMenuView().isHidden());
    // Closing may build the step's image anew, so the content is compared and not the pointer.
    EXPECT_EQ(alphaOf(*screen->views().maskView().image()), alphaOf(*eraserStep));
    EXPECT_EQ(steps(), 1u);
}

TEST_F(AutoCutout, AFailedServerCutoutOnANewScreenFallsBackToTheDeviceCutout) {
    // The server kind is remembered, the network looks reachable, but no server answers: closing the
    // failure page has no earlier tool to go back to, so the AI tool runs the device's cutout.
    const KOServicesError errors[] = {KOServicesError::networkError(),
                                      KOServicesError::timeout(KOServicesError::Timeout::service)};
    for (const auto& error : errors) {
        SCOPED_TRACE(int(error.errorCase()));
        defaults->setInteger(CutoutController::kAICoutOutType, 1);
        // The device source is shared by both rounds, so the fallback is recognised by one request
        // more than before.
        const std::size_t maskRequests = heldSource->requests();
        openNow(model({300, 400}, true));
        ASSERT_EQ(screen->views().mainMenuView().selectType(), CutoutMenuType::precise);
        ASSERT_TRUE(waitForServerRequest());
        answerServer(nullptr, error);
        auto* page = statusPageOver(*screen);
        ASSERT_TRUE(page);
        page->close();

        EXPECT_EQ(screen->views().mainMenuView().selectType(), CutoutMenuType::ai);
        EXPECT_EQ(screen->views().mainMenuView().preSelectType(), CutoutMenuType::precise);
        ASSERT_TRUE(waitForMaskRequest(maskRequests + 1));
        EXPECT_TRUE(loading());
        answerMask(maskWhere(30, 40, [](int x, int) { return x < 15; }));
        ASSERT_TRUE(screen->aiCutout().quickAIImage());
        EXPECT_EQ(screen->views().maskView().image(), screen->aiCutout().quickAIImage());
        EXPECT_EQ(bitmapAlphaAt(0, 0), 255);
        // The mask keeps the left 15 of 30 columns, so after stretching the first column is opaque
        // and the last one transparent, whatever the bitmap's width.
        EXPECT_EQ(bitmapAlphaAt(screen->canvas().eraserUtil()->pixelsWide() - 1, 0), 0);
        // The failure does not change the kind the next photo opens with.
        EXPECT_EQ(defaults->integerForKey(CutoutController::kAICoutOutType), 1);
        finishEndAnimation();
        close();
        servers.clear();
    }
}

TEST_F(AutoCutout, OtherServerFailuresShowTheUnavailablePageWithoutARetry) {
    // The empty entry stands for an answer with neither an image nor an error; it has to lead to
    // the same page as a named failure.
    const std::optional<KOServicesError> errors[] = {KOServicesError::serviceError(),
                                                     KOServicesError::networkError(), std::nullopt};
    for (const auto& error : errors) {
        open(model({300, 400}));
        choose(CutoutMenuType::precise);
        ASSERT_TRUE(waitForServerRequest());
        answerServer(nullptr, error);
        auto* page = statusPageOver(*screen);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, foundation::NetworkStatus::Unavailable);
        EXPECT_EQ(page->message, foundation::LanguageUtil::stringWithKey("network_unavailable_topic"));
        // The button exists on this page too and is only hidden, so its presence alone does not
        // mean that a retry is offered.
        ASSERT_TRUE(page->tryButton);
        EXPECT_TRUE(page->tryButton->isHidden());
        page->close();
        EXPECT_EQ(screen->views().mainMenuView().selectType(), CutoutMenuType::eraser);
        close();
        servers.clear();
    }
}

TEST_F(AutoCutout, WithoutNetworkThePreciseToolToastsAndRestoresTheTool) {
    open(model({300, 400}));
    // The network goes away after the screen has opened, so the check that matters is the one made
    // when the tool is chosen.
    setReachable(false);
    choose(CutoutMenuType::precise);
    EXPECT_TRUE(ui::ProgressHUD::isVisible());
    ASSERT_TRUE(ui::ProgressHUD::current());
    EXPECT_EQ(ui::ProgressHUD::current()->status(),
              foundation::LanguageUtil::stringWithKey("network_unavailable_topic"));
    EXPECT_EQ(screen->views().mainMenuView().selectType(), CutoutMenuType::eraser);
    EXPECT_EQ(screen->views().mainMenuView().preSelectType(), CutoutMenuType::precise);
    EXPECT_EQ(defaults->integerForKey(CutoutController::kAICoutOutType), 1);
    EXPECT_FALSE(loading());
    // A server object may not have been made at all, so emptiness is tested first; server() needs
    // one to exist.
    EXPECT_TRUE(servers.empty() || server().requests() == 0);
    settle();
}

// Crosses two starting points, a device cutout and a mask given at opening, with two ways to fail.
// In all four the bitmap, the image shown and the history must come out unchanged.
TEST_F(AutoCutout, APreciseCutoutThatDidNotHappenLeavesTheMaskAndTheStepsAsTheyWere) {
    // A mask already on the screen, the precise tool chosen once, and the server cutout not made: the
    // server unreachable (its page, closed with ✕) or the network down (the toast).
    const auto given = maskWhere(75, 100, [](int x, int y) { return x > 20 && y < 70; });
    const struct {
        const char* name;
        bool deviceCutout; // else the screen opens with `given`
        bool reachable;
        CutoutMenuType previous;
    } cases[] = {
        {"device cutout, server unreachable", true, true, CutoutMenuType::ai},
        {"given mask, server unreachable", false, true, CutoutMenuType::eraser},
        {"device cutout, network down", true, false, CutoutMenuType::ai},
        {"given mask, network down", false, false, CutoutMenuType::eraser},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setReachable(true);
        // The previous case left 1 behind, and a stored 1 would open the screen with the server's
        // cutout instead of the device's.
        defaults->setInteger(CutoutController::kAICoutOutType, 0);
        if (c.deviceCutout) {
            const std::size_t maskRequests = heldSource->requests();
            openNow(model({300, 400}, true));
            ASSERT_TRUE(waitForMaskRequest(maskRequests + 1));
            answerMask(maskWhere(30, 40, [](int x, int) { return x < 15; }));
            finishEndAnimation();
            // The guide is shown only until it has been seen, so a later case may open without
            // tips; hence the check before closing them.
            if (auto* tips = tipsOver(*screen)) {
                tips->shouldShowNext();
                tips->shouldShowNext();
                settle();
            }
        } else {
            CutoutStyleModel made = model({300, 400});
            made.maskImage = given;
            open(std::move(made));
        }
        ASSERT_FALSE(tipsOver(*screen));
        ASSERT_EQ(screen->views().mainMenuView().selectType(), c.previous);
        const auto mask = bitmapAlpha();
        // The starting mask must differ from the initial one. Otherwise a failure that wrongly
        // resets the bitmap would pass the comparison below unnoticed.
        ASSERT_NE(mask, alphaOf(*screen->canvas().initMaskImage()));
        ASSERT_TRUE(screen->views().maskView().image());
        const auto shown = alphaOf(*screen->views().maskView().image());
        const std::size_t stepsBefore = steps();
        // Both ways of opening give two steps, the initial state and the mask, so undo has
        // something to go back to.
        ASSERT_EQ(stepsBefore, 2u);

        setReachable(c.reachable);
        choose(CutoutMenuType::precise);
        if (c.reachable) {
            ASSERT_TRUE(waitForServerRequest());
            answerServer(nullptr, KOServicesError::networkError());
            auto* page = statusPageOver(*screen);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->status, foundation::NetworkStatus::Unavailable);
            ASSERT_TRUE(page->closeButton);
            tap(*page->closeButton);
            runTurns(2);
            EXPECT_FALSE(statusPageOver(*screen));
        } else {
            EXPECT_TRUE(ui::ProgressHUD::isVisible());
            EXPECT_TRUE(servers.empty() || server().requests() == 0);
        }

        EXPECT_EQ(screen->views().mainMenuView().selectType(), c.previous);
        EXPECT_EQ(screen->views().mainMenuView().preSelectType(), CutoutMenuType::precise);
        EXPECT_EQ(bitmapAlpha(), mask);
        ASSERT_TRUE(screen->views().maskView().image());
        EXPECT_EQ(alphaOf(*screen->views().maskView().image()), shown);
        EXPECT_EQ(steps(), stepsBefore);
        EXPECT_TRUE(screen->canvas().history().buttons().undo);
        EXPECT_FALSE(loading());
        // No second device cutout either: the choice stays remembered for the next photo.
        EXPECT_EQ(heldSource->requests(), c.deviceCutout ? 1u : 0u);
        EXPECT_EQ(defaults->integerForKey(CutoutController::kAICoutOutType), 1);
        settle();
        close();
        servers.clear();
        // A fresh source starts counting from zero, which the exact counts above depend on. Both
        // pointers must change together, or the next screen would ask the old source while the
        // test answers the new one.
        heldSource = std::make_shared<HeldMaskSource>();
        segmentation = heldSource;
    }
}

// A running request must not keep its screen alive, and its answer must do nothing once the screen
// is gone.
TEST_F(AutoCutout, AScreenClosedWhileARequestRunsIsReleasedAndIgnoresTheLateAnswer) {
    for (const bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "server" : "device");
        defaults->setInteger(CutoutController::kAICoutOutType, precise ? 1 : 0);
        openNow(model({300, 400}, true));
        ASSERT_TRUE(precise ? waitForServerRequest() : waitForMaskRequest(1));
        std::weak_ptr<CutoutController> weak = screen;
        // The opening step is written in the background. Without this wait its file could appear
        // after the count and look like the work of the late answer.
        ASSERT_TRUE(runUntil([&] { return screen->canvas().history().pendingWrites() == 0; }));
        const auto stepsBefore = stepFiles().size();
        close();
        // Checked before the answer is given, so the screen has to be free while the request is
        // still open, not merely after it ends.
        EXPECT_TRUE(weak.expired());
        const auto mask = maskWhere(512, 512, [](int, int) { return true; });
        if (precise) {
            answerServer(mask);
        } else {
            answerMask(mask);
        }
        // Gives the late answer its turns to be handled; counting the files straight away could
        // miss a step written by it.
        runTurns(3);
        EXPECT_EQ(stepFiles().size(), stepsBefore);
        servers.clear();
    }
}

} // namespace
} // namespace cutout::screentest
