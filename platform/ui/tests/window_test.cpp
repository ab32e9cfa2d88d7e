/*
 * Checks how a window passes style, safe area, text and touches to its views, how it closes, and
 * how it repaints. Most tests use the fixture's window; the two rendering tests build small ones
 * of their own. Those two draw a partial frame, then force a full redraw of the same state and
 * compare the bytes, so they need no stored pictures. The application test works on the shared
 * application object, so it has to put that object's state back when it is done.
 */
#include "support/UiTest.h"

#include <ui/Application.h>
#include <ui/ApplicationDelegate.h>
#include <ui/Layer.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <core/NotificationCenter.h>

#include <gfx/AffineTransform.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

class TraitView : public ui::View {
public:
    std::vector<gfx::UserInterfaceStyle> previousStyles;

protected:
    // Keeps the style from before the change, so an entry tells what the view came from; the
    // present style is read from traitCollection().
    void traitCollectionDidChange(const ui::TraitCollection& previous) override {
        View::traitCollectionDidChange(previous);
        previousStyles.push_back(previous.userInterfaceStyle);
    }
};

class TextSink : public ui::View {
public:
    std::string text;
    // Without this the view would refuse the focus, as the plain view does in the key window test.
    bool canBecomeFirstResponder() const override { return true; }
    void insertText(std::string_view typed) override { text += typed; }
    void deleteBackward() override {
        // pop_back on an empty string is undefined, so deleting with no text does nothing. One
        // byte is removed at a time, which suits the ASCII text typed in these tests.
        if (!text.empty())
            text.pop_back();
    }
};

// Takes a view of its own out of the window when it goes, as a screen removes its banner.
class TouchLog : public ui::View {
public:
    using ui::View::View;
    // Shared, so that a test can keep the log and read it after the view is gone.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { log->push_back("began"); }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override { log->push_back("cancelled"); }
};

class BannerOwner : public ui::ViewController {
public:
    std::shared_ptr<TouchLog> banner;
    // In the closing test this runs while the window is being torn down, so the removal reaches
    // into a window that is on its way out. The banner is optional, hence the check.
    ~BannerOwner() override {
        if (banner)
            banner->removeFromSuperview();
    }
};

// The two colours are far apart, so one resolved for the wrong style cannot pass for the other.
const gfx::Color lightColor = gfx::Color::rgb(1, 1, 1);
const gfx::Color darkColor = gfx::Color::rgb(0.1, 0.1, 0.1);

} // namespace

class WindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 3.0);
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(WindowTest, StyleOverrideReachesEveryViewBelowIt) {
    auto outer = ui::make<TraitView>();
    auto inner = ui::make<TraitView>();
    auto pinned = ui::make<TraitView>();
    auto pinnedChild = ui::make<TraitView>();
    outer->setBackgroundColor(gfx::Color::dynamic(lightColor, darkColor));
    // Set on pinned alone. pinnedChild has no override, so it has to take Light from its superview
    // and not from the window.
    pinned->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    window->addSubview(outer);
    outer->addSubview(inner);
    outer->addSubview(pinned);
    pinned->addSubview(pinnedChild);
    EXPECT_EQ(outer->layer()->backgroundColor(), lightColor);
    EXPECT_EQ(inner->traitCollection().displayScale, 3.0);
    // Joining the window changed their traits from unknown ones.
    EXPECT_EQ(inner->previousStyles, std::vector{gfx::UserInterfaceStyle::Unspecified});
    // Joining the window has already left entries, so the lists are emptied to let the checks
    // below see only the window's change of style.
    for (auto* view : {outer.get(), inner.get(), pinned.get(), pinnedChild.get()})
        view->previousStyles.clear();

    window->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ(inner->traitCollection().userInterfaceStyle, gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ(outer->previousStyles, std::vector{gfx::UserInterfaceStyle::Light});
    EXPECT_EQ(inner->previousStyles, std::vector{gfx::UserInterfaceStyle::Light});
    EXPECT_TRUE(pinned->previousStyles.empty()); // its own override holds
    EXPECT_TRUE(pinnedChild->previousStyles.empty());
    // Dynamic colours are resolved again for the new style.
    EXPECT_EQ(outer->layer()->backgroundColor(), darkColor);
    // The view keeps the dynamic colour and the layer holds the resolved one. If the view stored
    // the resolved colour, it could not follow the next change of style.
    ASSERT_TRUE(outer->backgroundColor());
    EXPECT_TRUE(outer->backgroundColor()->isDynamic());

    // Moving into a window of another style counts as a change too.
    auto other = ui::make<ui::Window>(gfx::Rect{0, 0, 100, 100}, 3.0);
    // inner is still a subview of outer in the dark window; adding it here moves it without a
    // separate removal. Its last entry must then be Dark, the style it left.
    other->addSubview(inner);
    EXPECT_EQ(inner->previousStyles.back(), gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ(inner->traitCollection().userInterfaceStyle, gfx::UserInterfaceStyle::Light);
}

TEST_F(WindowTest, KeyWindowAndTextGoToTheFirstResponder) {
    window->makeKeyAndVisible();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(ui::Application::shared().keyWindow(), window);
    auto windows = ui::Application::shared().windows();
    // Only membership is checked, because the shared application may know other windows too.
    EXPECT_NE(std::find(windows.begin(), windows.end(), window), windows.end());

    auto field = ui::make<TextSink>();
    auto other = ui::make<TextSink>();
    window->addSubview(field);
    window->addSubview(other);
    // Nothing is first responder yet, so this text has no receiver. It must not be kept for later
    // either: field's text is expected to be just "ab".
    window->insertText("lost");
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    window->insertText("ab");
    window->insertText("c");
    // "ab" and "c" make "abc", and the delete takes the last letter off again.
    window->deleteBackward();
    EXPECT_EQ(field->text, "ab");

    // field is not asked to resign; it loses the focus because another view in the window takes
    // it.
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    window->insertText("x");
    EXPECT_EQ(other->text, "x");

    // A plain view cannot take text; a removed responder lets go.
    auto plain = ui::make<ui::View>();
    window->addSubview(plain);
    EXPECT_FALSE(plain->becomeFirstResponder());
    // If the window went on pointing at the removed view, typed text would go to a view outside
    // its tree.
    other->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST_F(WindowTest, SafeAreaInsetsApplyWhereAViewOverlapsThem) {
    // The order is top, left, bottom, right. With a height of 844 the area free of strips runs
    // from y 47 to 844 - 34 = 810.
    window->setSafeAreaInsets({47, 0, 34, 0});
    auto full = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    auto middle = ui::make<ui::View>(gfx::Rect{0, 100, 390, 600});
    auto top = ui::make<ui::View>(gfx::Rect{0, 20, 390, 100});
    window->addSubview(full);
    window->addSubview(middle);
    window->addSubview(top);
    EXPECT_EQ(full->safeAreaInsets(), (gfx::EdgeInsets{47, 0, 34, 0}));
    // middle covers y 100 to 700, which lies wholly between 47 and 810, so nothing is left to
    // inset.
    EXPECT_EQ(middle->safeAreaInsets(), (gfx::EdgeInsets{}));
    // top starts at y 20, so 47 - 20 = 27 points of it lie under the upper strip. It ends at y
    // 120, far above the lower one.
    EXPECT_EQ(top->safeAreaInsets(), (gfx::EdgeInsets{27, 0, 0, 0}));

    // Beyond the screen there is no unsafe strip: a screen sliding in from below, one half in,
    // and a view poking out to the right.
    auto below = ui::make<ui::View>(gfx::Rect{0, 844, 390, 844});
    auto halfIn = ui::make<ui::View>(gfx::Rect{0, 422, 390, 844});
    auto right = ui::make<ui::View>(gfx::Rect{300, 0, 200, 50});
    window->setSafeAreaInsets({47, 10, 34, 20});
    for (const auto& v : {below, halfIn, right})
        window->addSubview(v);
    // below starts at y 844, just past the window's edge, so even the side strips do not count,
    // although its x range covers them.
    EXPECT_EQ(below->safeAreaInsets(), (gfx::EdgeInsets{0, 0, 0, 0}));
    // halfIn covers y 422 to 1266. Only the strip itself counts, so the bottom inset is 34 and not
    // 1266 - 810 = 456. Its full width meets both side strips.
    EXPECT_EQ(halfIn->safeAreaInsets(), (gfx::EdgeInsets{0, 10, 34, 20}));
    // right covers x 300 to 500 and the right strip x 370 to 390, so the inset is 20 and not 500 -
    // 370 = 130. It starts beyond the left strip, and its y range of 0 to 50 takes in all 47
    // points at the top.
    EXPECT_EQ(right->safeAreaInsets(), (gfx::EdgeInsets{47, 0, 0, 20}));
}

namespace {

class LifeCycle : public ui::ApplicationDelegate {
public:
    std::vector<std::string> calls;
    void applicationDidBecomeActive(ui::Application&) override { calls.push_back("active"); }
    void applicationWillResignActive(ui::Application&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(ui::Application&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(ui::Application&) override { calls.push_back("foreground"); }
};

} // namespace

TEST_F(WindowTest, ApplicationStateChangesNotifyDelegateAndObservers) {
    auto& app = ui::Application::shared();
    auto delegate = std::make_shared<LifeCycle>();
    app.setDelegate(delegate);
    std::vector<std::string> posted;
    auto& center = core::NotificationCenter::defaultCenter();
    // The observers write to posted by reference, so they must not be called once this test has
    // returned.
    auto activeToken = center.addObserver(ui::Application::didBecomeActiveNotification,
                                          [&](const core::Notification& n) { posted.push_back(n.name); });
    auto resignToken = center.addObserver(ui::Application::willResignActiveNotification,
                                          [&](const core::Notification& n) { posted.push_back(n.name); });
    app.becomeActive();
    // The application is active already, so this call must add no entry to either list.
    app.becomeActive();
    EXPECT_EQ(app.applicationState(), ui::Application::State::Active);
    // One call gives two delegate entries, "resign" and then "background". The way back also gives
    // two, "foreground" and then "active".
    app.enterBackground();
    EXPECT_EQ(app.applicationState(), ui::Application::State::Background);
    app.becomeActive();
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"active", "resign", "background", "foreground", "active"}));
    // Only two notifications are observed, so the background and foreground steps leave no trace
    // here.
    EXPECT_EQ(posted, (std::vector<std::string>{"ApplicationDidBecomeActive", "ApplicationWillResignActive",
                                                "ApplicationDidBecomeActive"}));
    // The expected calls begin with a plain "active", so the test counts on an application that is
    // neither active nor in the background. This restores that state, after the comparisons so
    // that the extra entry does not matter.
    app.resignActive();
    app.setDelegate({});
}

TEST_F(WindowTest, ClosingAWindowLetsItsScreenRemoveViewsThatAreBeingTouched) {
    auto field = ui::make<TextSink>();
    std::shared_ptr<std::vector<std::string>> bannerTouches;
    {
        // The inner block drops the test's own reference to the owner. The window then holds the
        // last one, so the owner is destroyed as part of closing the window.
        auto owner = ui::make<BannerOwner>();
        owner->banner = ui::make<TouchLog>(gfx::Rect{0, 700, 390, 60});
        bannerTouches = owner->banner->log;
        owner->view()->addSubview(owner->banner);
        owner->view()->addSubview(field);
        window->setRootViewController(owner);
    }
    window->makeKeyAndVisible();
    // Gives the window a first responder too, so closing has to cope with both focus and a touch
    // in progress.
    field->becomeFirstResponder();
    // The banner covers y 700 to 760, so the finger lands on it. It is not lifted before the
    // window goes.
    Fingers(*window).down(1, {20, 720});
    ASSERT_EQ(*bannerTouches, std::vector<std::string>{"began"});

    // The screen goes with the window; its banner leaves a window that is still whole.
    std::weak_ptr<ui::Window> weak = window;
    // This must release the last strong reference; the expired weak pointer shows that being the
    // key window does not keep a window alive.
    window.reset();
    EXPECT_TRUE(weak.expired());
    // The touch has to end with a cancel, read here through the log that outlived the banner.
    EXPECT_EQ(*bannerTouches, (std::vector<std::string>{"began", "cancelled"}));
}

// A frame clears its dirty pixels before drawing them unless a background paints over all of them
// opaquely. Translucent layers crossing the window's corners each frame leave their old pixels behind
// wherever that is not so; every partial frame must equal a full redraw byte for byte.
TEST_F(WindowTest, APartialFrameEqualsAFullOneWhateverBackgroundLiesUnderIt) {
    struct Case {
        std::string name;
        std::function<void(ui::Layer&)> look;
    };
    // The first case leaves the background able to cover everything. The others each take away one
    // condition for that: opaque colour, square corners, full opacity, no rotation, visibility.
    const std::vector<Case> cases{
        {"an opaque background", [](ui::Layer&) {}},
        {"a translucent background", [](ui::Layer& l) { l.setBackgroundColor(gfx::Color::grey(0.9, 0.5)); }},
        {"rounded corners", [](ui::Layer& l) { l.setCornerRadius(8); }},
        {"at an opacity below one", [](ui::Layer& l) { l.setOpacity(0.9); }},
        {"turned a little", [](ui::Layer& l) { l.setTransform(gfx::AffineTransform::rotation(0.01)); }},
        {"hidden", [](ui::Layer& l) { l.setHidden(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto small = ui::make<ui::Window>(gfx::Rect{0, 0, 100, 80}, 2.0);
        // Beneath the background: shows only where the background lets it.
        auto beneath = ui::make<ui::Layer>();
        beneath->setFrame({0, 0, 100, 80});
        beneath->setBackgroundColor(gfx::Color::rgb(0.9, 0.1, 0.1, 0.6));
        small->layer()->addSublayer(beneath);
        // The background two levels down, as a screen's.
        auto container = ui::make<ui::Layer>();
        container->setFrame({0, 0, 100, 80});
        small->layer()->addSublayer(container);
        auto screen = ui::make<ui::Layer>();
        screen->setFrame({0, 0, 100, 80});
        screen->setBackgroundColor(gfx::Color::grey(0.9));
        c.look(*screen);
        container->addSublayer(screen);
        std::vector<std::shared_ptr<ui::Layer>> movers;
        // The squares cover x and y -6 to 8, and x 90 to 104 with y 70 to 84, so each sticks out
        // over one corner of the 100 by 80 window.
        for (gfx::Rect frame : {gfx::Rect{-6, -6, 14, 14}, gfx::Rect{90, 70, 14, 14}}) {
            auto mover = ui::make<ui::Layer>();
            mover->setFrame(frame);
            mover->setBackgroundColor(gfx::Color::rgb(0.1, 0.3, 0.9, 0.5));
            container->addSublayer(mover);
            movers.push_back(mover);
        }
        // The first frame gives the later ones a picture to build on, so that they can be partial.
        small->renderFrame();
        for (int step = 1; step <= 3; ++step) {
            SCOPED_TRACE(step);
            // After three steps this square starts at (-1.5, -3) and still covers the corner.
            // Being translucent, it would be blended over its own older picture there if the
            // pixels were not cleared first.
            movers[0]->setPosition(movers[0]->position() + gfx::Point{1.5, 1});
            movers[1]->setPosition(movers[1]->position() + gfx::Point{-1, -1.5});
            small->renderFrame();
            // Without this check, a window that redrew everything each time would pass the
            // comparison and prove nothing.
            EXPECT_FALSE(small->lastRenderStats().full);
            // Copied, so that the redraw below cannot alter it. Nothing moves between the two
            // frames, so both show the same state.
            const std::vector<std::uint8_t> partial(small->frameBuffer().begin(), small->frameBuffer().end());
            small->setNeedsFullRedraw();
            small->renderFrame();
            const std::vector<std::uint8_t> full(small->frameBuffer().begin(), small->frameBuffer().end());
            EXPECT_TRUE(partial == full) << "the partial frame differs from a full one";
        }
    }
}

// A screen's background under a canvas whose opaque background covers all that a frame draws is left
// out (the canvas paints over it whole); where the frame reaches past the canvas, or the canvas lets it
// show, it is painted. Every partial frame equals a full one.
TEST_F(WindowTest, ABackgroundCoveredByAnOpaqueSublayerIsLeftOutWhereItWouldNotShow) {
    struct Case {
        std::string name;
        std::function<void(ui::Layer&)> look;
        gfx::Point step;
        // Whether the window's background is expected to be skipped; it holds for both steps of a
        // case.
        bool leftOut;
    };
    // A rounded canvas counts as not covering, even though its radius of 30 ends at the height
    // where the mover starts.
    const std::vector<Case> cases{
        {"inside the canvas", [](ui::Layer&) {}, {1.5, 1}, true},
        {"across the canvas's edge", [](ui::Layer&) {}, {-22, 0}, false},
        {"a translucent canvas",
         [](ui::Layer& l) { l.setBackgroundColor(gfx::Color::grey(1, 0.7)); },
         {1.5, 1},
         false},
        {"a rounded canvas", [](ui::Layer& l) { l.setCornerRadius(30); }, {1.5, 1}, false},
        {"a turned canvas",
         [](ui::Layer& l) { l.setTransform(gfx::AffineTransform::rotation(0.02)); },
         {1.5, 1},
         false},
        {"a canvas at an opacity below one", [](ui::Layer& l) { l.setOpacity(0.95); }, {1.5, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's window of the same name; each case starts with a fresh one.
        auto window = ui::make<ui::Window>(gfx::Rect{0, 0, 100, 120}, 3.0);
        window->layer()->setBackgroundColor(gfx::Color::grey(0.5));
        auto canvas = ui::make<ui::Layer>();
        canvas->setFrame({10, 12, 70, 90});
        canvas->setBackgroundColor(gfx::Color::white());
        canvas->setMasksToBounds(true);
        c.look(*canvas);
        window->layer()->addSublayer(canvas);
        auto mover = ui::make<ui::Layer>();
        // The frame is relative to the canvas. In the window the mover starts at x 30 to 46 and y
        // 42 to 54, well inside the canvas, which covers x 10 to 80 and y 12 to 102.
        mover->setFrame({20, 30, 16, 12});
        mover->setBackgroundColor(gfx::Color::rgb(0.1, 0.3, 0.9, 0.5));
        canvas->addSublayer(mover);
        window->renderFrame();
        for (int step = 1; step <= 2; ++step) {
            SCOPED_TRACE(step);
            // Steps of (1.5, 1) keep the mover inside. Steps of (-22, 0) take its left edge from
            // 20 to -2 and then -24, past the canvas's edge, so the background is expected to be
            // painted.
            mover->setPosition(mover->position() + c.step);
            window->renderFrame();
            EXPECT_FALSE(window->lastRenderStats().full);
            // Read before the full redraw, whose own figures would take the place of these.
            EXPECT_EQ(window->lastRenderStats().backgroundsLeftOut, c.leftOut ? 1 : 0);
            const std::vector<std::uint8_t> partial(window->frameBuffer().begin(),
                                                    window->frameBuffer().end());
            window->setNeedsFullRedraw();
            window->renderFrame();
            const std::vector<std::uint8_t> full(window->frameBuffer().begin(), window->frameBuffer().end());
            EXPECT_TRUE(partial == full) << "the partial frame differs from a full one";
        }
    }
}
