/*
 * Exercises a progress HUD that is driven through static calls: how long it stays, what it blocks,
 * where its box sits and what it draws. Its defaults outlive a single HUD, so the fixture sets
 * known values before a test and clears the HUD away afterwards. Time passes through advance and
 * posted work runs through turn, so waiting for a fade to finish takes both, in that order.
 */
#include "support/UiTest.h"

#include <ui/ProgressHUD.h>
#include <ui/Window.h>

#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <limits>
#include <string>

namespace {

// Counts began calls, not fingers. The taps here use one finger at a time, so the two are the
// same.
class TouchCounter : public ui::View {
public:
    int touches{0};
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { ++touches; }
};

// Accepts focus and declares itself a text input, which is all the keyboard test needs from a
// field.
class TextInput : public ui::View {
public:
    bool canBecomeFirstResponder() const override { return true; }
    bool isTextInput() const override { return true; }
};

} // namespace

class HudTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        window->makeKeyAndVisible();
        target = ui::make<TouchCounter>();
        target->setFrame(window->bounds());
        window->addSubview(target);
        // These settings are static and would otherwise carry over from the test before. Infinity
        // as the maximum means that no toast is cut short.
        ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUD::MaskType::None);
        ui::ProgressHUD::setDefaultStyle(ui::ProgressHUD::Style::Dark);
        ui::ProgressHUD::setMinimumDismissTimeInterval(0.5);
        ui::ProgressHUD::setMaximumDismissTimeInterval(std::numeric_limits<double>::infinity());
        ui::ProgressHUD::setOffsetFromCenter({});
    }
    void TearDown() override {
        // Dismisses whatever a test left up, moves the clock past the fade and lets the posted
        // completion run, all before the base class tears down.
        ui::ProgressHUD::dismiss();
        advance(1);
        turn(2);
        UiTest::TearDown();
    }

    void tap(gfx::Point p) {
        Fingers fingers(*window);
        // The finger object is new for each tap, but the id keeps counting up in the fixture, so
        // no two taps of a test share one.
        fingers.down(++touchId, p);
        fingers.up(touchId, p);
    }
    // Lets a fade run out and its completion (posted to the main queue) run.
    void settle() {
        // The extra hundredth puts the clock past the end of the fade instead of exactly on it.
        advance(ui::ProgressHUD::fadeDuration + 0.01);
        turn(2);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<TouchCounter> target;
    std::int64_t touchId{0};
};

TEST_F(HudTest, ToastStaysItsMinimumTimeThenGoes) {
    // "Saved" would earn 0.5 + 5 * 0.06 = 0.8 s by its length, so it is the 1.5 s minimum that
    // decides here.
    ui::ProgressHUD::setMinimumDismissTimeInterval(1.5);
    ui::ProgressHUD::showInfo("Saved");
    ASSERT_TRUE(ui::ProgressHUD::isVisible());
    // Keeps the HUD alive after it is dismissed, so its removal from the window can still be
    // checked at the end.
    auto hud = ui::ProgressHUD::current();
    EXPECT_EQ(hud->superview(), window.get());
    EXPECT_EQ(hud->content(), ui::ProgressHUD::Content::Info);
    EXPECT_EQ(hud->status(), "Saved");

    advance(1.45);
    turn();
    EXPECT_TRUE(ui::ProgressHUD::isVisible());
    advance(0.1); // past 1.5 s: the fade-out starts
    turn();
    settle();
    EXPECT_FALSE(ui::ProgressHUD::isVisible());
    EXPECT_EQ(hud->superview(), nullptr);
}

// The duration is 0.5 s plus 0.06 s per character, raised to the minimum and then cut to the
// maximum. Forty characters give 2.9 s, cut to 0.7; "short" gives 0.8 s, raised to 2.
TEST(HudDuration, LengthBasedWithinTheBounds) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double minimum, maximum;
        std::string status;
        double expected;
    } cases[] = {
        {0, inf, "", 0.5},
        {0, inf, "0123456789", 0.5 + 10 * 0.06},
        {0, inf, "h\xC3\xA9llo", 0.5 + 5 * 0.06}, // characters, not bytes
        {2, inf, "short", 2},                     // the minimum holds short toasts up
        {5, 0.5, "x", 0.5},                       // the maximum wins over the minimum
        {0, 0.7, std::string(40, 'a'), 0.7},
    };
    for (const auto& c : cases) {
        ui::ProgressHUD::setMinimumDismissTimeInterval(c.minimum);
        ui::ProgressHUD::setMaximumDismissTimeInterval(c.maximum);
        EXPECT_DOUBLE_EQ(ui::ProgressHUD::displayDuration(c.status), c.expected) << c.status;
    }
    // No fixture restores the bounds for this test, so it replaces the last case's values itself.
    ui::ProgressHUD::setMinimumDismissTimeInterval(5);
    ui::ProgressHUD::setMaximumDismissTimeInterval(inf);
}

TEST_F(HudTest, MaskDecidesWhetherTouchesReachTheScreen) {
    struct Case {
        ui::ProgressHUD::MaskType mask;
        int expectedTouches;
        bool dimmed;
    } cases[] = {
        {ui::ProgressHUD::MaskType::None, 1, false},
        {ui::ProgressHUD::MaskType::Clear, 0, false},
        {ui::ProgressHUD::MaskType::Black, 0, true},
    };
    for (const auto& c : cases) {
        target->touches = 0;
        ui::ProgressHUD::setDefaultMaskType(c.mask);
        ui::ProgressHUD::show("Loading");
        advance(0.5);
        tap({20, 20});   // far from the box
        tap({195, 422}); // on the box
        // Without a mask both taps count, even the one on the box, so the box itself does not stop
        // touches either.
        EXPECT_EQ(target->touches, 2 * c.expectedTouches) << int(c.mask);
        auto background = ui::ProgressHUD::current()->backgroundColor();
        // A HUD may have no background colour at all, so the pointer is tested before its alpha is
        // read.
        EXPECT_EQ(background && background->alpha() > 0, c.dimmed) << int(c.mask);
        ui::ProgressHUD::dismiss();
        settle();
        // Gone, the HUD blocks nothing.
        tap({20, 20});
        EXPECT_EQ(target->touches, 2 * c.expectedTouches + 1) << int(c.mask);
    }
}

TEST_F(HudTest, DefaultsStaySetForLaterHuds) {
    ui::ProgressHUD::setDefaultStyle(ui::ProgressHUD::Style::Light);
    ui::ProgressHUD::setDefaultMaskType(ui::ProgressHUD::MaskType::Clear);
    ui::ProgressHUD::setOffsetFromCenter({0, -100});
    ui::ProgressHUD::showError("Failed");
    settle();
    // Outlasts the toast, which needs 0.5 + 6 * 0.06 = 0.86 s, so the next call shows a HUD
    // afresh.
    advance(5);
    settle();
    ASSERT_FALSE(ui::ProgressHUD::isVisible());

    ui::ProgressHUD::showProgress(0.4, "Uploading");
    auto hud = ui::ProgressHUD::current();
    EXPECT_EQ(hud->style(), ui::ProgressHUD::Style::Light);
    EXPECT_EQ(hud->maskType(), ui::ProgressHUD::MaskType::Clear);
    EXPECT_DOUBLE_EQ(hud->progress(), 0.4);
    // The box frame is read directly, so layout has to be brought up to date first.
    window->layoutIfNeeded();
    EXPECT_NEAR(hud->boxFrame().midX(), 195, 1);
    // The window's middle is at y = 422, and the negative offset lifts the box to 322.
    EXPECT_NEAR(hud->boxFrame().midY(), 422 - 100, 1);
}

TEST_F(HudTest, SpinnerStaysUntilDismissedAndCompletionRunsAfterTheFade) {
    ui::ProgressHUD::show();
    // A spinner has no display time, so even a minute does not take it down.
    advance(60);
    EXPECT_TRUE(ui::ProgressHUD::isVisible());

    bool completed = false;
    ui::ProgressHUD::dismiss([&] { completed = true; });
    // Running the queue without moving the clock shows that the completion waits for the fade and
    // not merely for the next turn.
    turn();
    EXPECT_FALSE(completed);
    settle();
    EXPECT_TRUE(completed);
    EXPECT_FALSE(ui::ProgressHUD::isVisible());

    // Nothing up: the completion runs at once.
    bool immediate = false;
    ui::ProgressHUD::dismiss([&] { immediate = true; });
    EXPECT_TRUE(immediate);
}

TEST_F(HudTest, NewShowReplacesAToastAndSurvivesItsFade) {
    ui::ProgressHUD::showSuccess("Done"); // 0.74 s by length, held to the 0.5 s minimum
    auto first = ui::ProgressHUD::current();
    advance(0.8);
    turn(); // the toast's fade-out has begun
    ui::ProgressHUD::show("Working");
    // Lets the old toast's fade end. Its completion must not take away the HUD that is now showing
    // something else.
    settle();
    advance(10);
    turn();
    ASSERT_TRUE(ui::ProgressHUD::isVisible());
    // The same object is reused with new content; no second HUD is stacked on the first.
    EXPECT_EQ(ui::ProgressHUD::current(), first);
    EXPECT_EQ(first->content(), ui::ProgressHUD::Content::Spinner);
    EXPECT_EQ(first->status(), "Working");
}

TEST_F(HudTest, BoxSitsInTheAreaAboveTheKeyboard) {
    auto field = ui::make<TextInput>();
    window->addSubview(field);
    window->setKeyboardHeight(300);
    ASSERT_TRUE(field->becomeFirstResponder());
    ui::ProgressHUD::show("Wait");
    window->layoutIfNeeded();
    // The keyboard leaves 844 - 300 = 544 points, whose middle is 272.
    EXPECT_NEAR(ui::ProgressHUD::current()->boxFrame().midY(), (844 - 300) / 2.0, 1);
}

TEST_F(HudTest, ImageToastDrawsTheImageTintedOrNot) {
    // A red square: tinted, the dark style's white ink replaces its colour.
    auto red = gfx::ImageRenderer({28, 28}).image([](gfx::Context& c) {
        c.setFillColor(gfx::Color::rgb(1, 0, 0));
        c.fillAll();
    });
    ASSERT_TRUE(red);
    for (bool tinted : {true, false}) {
        ui::ProgressHUD::setImagesTinted(tinted);
        ui::ProgressHUD::showImage(red, ""); // no text: the image sits in the box's middle
        // The HUD must be fully faded in before rendering, or the ink would be blended with what
        // lies behind it.
        advance(ui::ProgressHUD::fadeDuration + 0.01);
        turn();
        auto frame = window->render();
        auto rgba = frame->converted(gfx::Image::Format::RGBA8);
        auto box = ui::ProgressHUD::current()->boxFrame();
        // The window has a scale of 1, so points can be used directly as pixel positions.
        int x = int(box.midX());
        int y = int(box.midY());
        const auto* p = rgba->row(y) + 4 * x;
        if (tinted)
            EXPECT_GT(p[1], 200) << "green of white ink";
        else
            EXPECT_LT(p[1], 60) << "red keeps its colour";
        // White and red are both strong in this channel, so it only proves that something was
        // drawn. Green tells the two apart.
        EXPECT_GT(p[0], 200);
    }
}
