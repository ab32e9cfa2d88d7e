#include "support/DemoScreen.h"
#include "support/FormDemoScreen.h"
#include "support/SdlDisplayTest.h"
#include "support/ServerPixels.h"
#include "support/WindowManagerClose.h"

#include <host/SdlHost.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Application.h>
#include <ui/ApplicationDelegate.h>
#include <ui/Button.h>
#include <ui/Control.h>
#include <ui/GestureRecognizerDelegate.h>
#include <ui/IndexPath.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/TableView.h>
#include <ui/TextField.h>
#include <ui/View.h>

#include <core/DispatchQueue.h>
#include <core/NotificationCenter.h>
#include <core/RunLoop.h>

#include <gfx/Image.h>

#include <SDL.h>
#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

// SDL's X11 back end keeps a D-Bus connection for the life of the process.
// This definition replaces the graphics library's, so its text-stack caches
// (fontconfig, Pango) are listed again for the screens that draw text.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n";
}

namespace {

struct Rgba {
    int r, g, b, a;
};

Rgba pixel(const gfx::Image& image, int x, int y) {
    auto rgba = image.converted(gfx::Image::Format::RGBA8);
    const auto* p = rgba->row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// WCAG 2 relative luminance of an opaque sRGB pixel.
double relativeLuminance(Rgba pixel) {
    auto linear = [](int component) {
        const double c = component / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel.r) + 0.7152 * linear(pixel.g) + 0.0722 * linear(pixel.b);
}

bool near(Rgba a, Rgba b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

void pushMouse(Uint32 type, int x, int y, Uint32 window) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = window;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = SDL_BUTTON_LMASK;
    } else {
        event.button.windowID = window;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

class ScrollTarget : public ui::View {
public:
    gfx::Point scrolled;
    std::string text;
    void scrollWheel(gfx::Point delta) override { scrolled += delta; }
    bool canBecomeFirstResponder() const override { return true; }
    bool isTextInput() const override { return true; }
    void insertText(std::string_view typed) override { text += typed; }
};

bool runUntil(const std::function<bool()>& condition) {
    return core::RunLoop::main().runUntil(condition, testkit::kPatienceSeconds);
}

} // namespace

// Every test opens real SDL windows on one private X server.
class SdlHostTest : public SdlDisplayTest {};

// Opens the demo screen in a real SDL window on a private X server.
TEST_F(SdlHostTest, DemoScreenOpensInAnSdlWindowUnderXvfb) {
    host::SdlHost::Options options;
    options.scale = 1;
    options.keepPresentedPixels = true;
    host::SdlHost sdl(options);
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();
    auto demo = DemoScreen::make();
    sdl.window().setRootView(demo->root);

    ASSERT_TRUE(runUntil([&] { return sdl.framesPresented() > 0 && sdl.presentedPixels(); }));
    auto shown = sdl.presentedPixels();
    EXPECT_EQ(shown->pixelWidth(), 390);
    EXPECT_EQ(shown->pixelHeight(), 844);
    auto rendered = sdl.window().render();
    for (auto [x, y] : {std::pair{2, 50}, std::pair{195, 300}, std::pair{195, 428}, std::pair{294, 210},
                        std::pair{30, 700}}) {
        EXPECT_TRUE(near(pixel(*shown, x, y), pixel(*rendered, x, y))) << x << ", " << y;
    }

    // The mouse is one finger: a click taps the button, and the next frame shows it.
    // Events pushed by hand name no window; at scale 1 frame pixels and window pixels coincide.
    Uint32 windowId = 0;
    int framesBefore = sdl.framesPresented();
    pushMouse(SDL_MOUSEBUTTONDOWN, 195, 428, windowId);
    pushMouse(SDL_MOUSEBUTTONUP, 195, 428, windowId);
    ASSERT_TRUE(runUntil([&] { return demo->taps == 1 && sdl.framesPresented() > framesBefore; }));
    EXPECT_TRUE(near(pixel(*sdl.presentedPixels(), 195, 428), {51, 204, 77, 255}));
    // Only what the tap changed went to the screen; the rest stayed as it was.
    EXPECT_LT(sdl.lastUploadedPixels(), 390.0 * 844 / 2);
    for (auto [x, y] : {std::pair{20, 20}, std::pair{200, 100}, std::pair{60, 800}})
        EXPECT_TRUE(near(pixel(*sdl.presentedPixels(), x, y), pixel(*rendered, x, y))) << x << ", " << y;

    // Ctrl-drag pinches about the press point.
    auto pinch = ui::make<ui::PinchGestureRecognizer>();
    double scale = 0;
    pinch->addTarget([&](ui::GestureRecognizer&) { scale = pinch->scale(); });
    demo->root->addGestureRecognizer(pinch);
    SDL_SetModState(KMOD_LCTRL);
    pushMouse(SDL_MOUSEBUTTONDOWN, 195, 600, windowId);
    for (int x = 205; x <= 295; x += 10)
        pushMouse(SDL_MOUSEMOTION, x, 600, windowId);
    pushMouse(SDL_MOUSEBUTTONUP, 295, 600, windowId);
    ASSERT_TRUE(
        runUntil([&] { return pinch->state() == ui::GestureRecognizer::State::Possible && scale > 0; }));
    SDL_SetModState(KMOD_NONE);
    EXPECT_NEAR(scale, std::exp(100.0 / 150.0), 1e-6);

    // Ctrl+Alt-drag pinches and rotates at once about the window's centre
    // (195, 422): the arm from there to the pointer goes from (100, 0) to
    // (0, -200), twice as long and a quarter turn anticlockwise.
    struct Simultaneous : ui::GestureRecognizerDelegate {
        bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&,
                                                            ui::GestureRecognizer&) override {
            return true;
        }
    };
    auto together = std::make_shared<Simultaneous>();
    auto rotation = ui::make<ui::RotationGestureRecognizer>();
    double angle = 0;
    rotation->addTarget([&](ui::GestureRecognizer&) { angle = rotation->rotation(); });
    pinch->setDelegate(together);
    rotation->setDelegate(together);
    demo->root->addGestureRecognizer(rotation);
    scale = 0;
    SDL_SetModState(SDL_Keymod(KMOD_LCTRL | KMOD_LALT));
    pushMouse(SDL_MOUSEBUTTONDOWN, 295, 422, windowId);
    for (int step = 1; step <= 10; ++step)
        pushMouse(SDL_MOUSEMOTION, 295 - 10 * step, 422 - 20 * step, windowId);
    pushMouse(SDL_MOUSEBUTTONUP, 195, 222, windowId);
    ASSERT_TRUE(runUntil([&] {
        return pinch->state() == ui::GestureRecognizer::State::Possible &&
               rotation->state() == ui::GestureRecognizer::State::Possible && scale > 0;
    }));
    SDL_SetModState(KMOD_NONE);
    EXPECT_NEAR(scale, 2.0, 1e-6);
    EXPECT_NEAR(angle, -std::numbers::pi / 2, 1e-6);
    demo->root->removeGestureRecognizer(*rotation);
    demo->root->removeGestureRecognizer(*pinch);

    // The wheel scrolls what is under the pointer; typed text reaches the
    // first responder, and the simulated keyboard shows meanwhile.
    auto target = ui::make<ScrollTarget>();
    target->setFrame({0, 500, 390, 300});
    demo->root->addSubview(target);
    pushMouse(SDL_MOUSEMOTION, 100, 550, windowId);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = windowId;
    wheel.wheel.y = -1;
    SDL_PushEvent(&wheel);
    ASSERT_TRUE(runUntil([&] { return target->scrolled.y != 0; }));
    EXPECT_GT(target->scrolled.y, 0);

    ASSERT_TRUE(target->becomeFirstResponder());
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    typed.text.windowID = windowId;
    std::strcpy(typed.text.text, "hi");
    SDL_PushEvent(&typed);
    ASSERT_TRUE(runUntil([&] { return target->text == "hi"; }));
    EXPECT_TRUE(near(pixel(*sdl.presentedPixels(), 195, 840), {209, 212, 219, 255}, 12));
}

// The simulated keyboard follows the screen's appearance: a dark backdrop under a dark screen, the light
// one under a light screen, and it changes with the appearance while it shows.
TEST_F(SdlHostTest, TheKeyboardAreaIsDarkInTheDarkAppearanceAndLightInTheLight) {
    host::SdlHost::Options options;
    options.scale = 1;
    options.keepPresentedPixels = true;
    host::SdlHost sdl(options);
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();
    auto demo = DemoScreen::make();
    // A screen that follows the appearance, as the app's do: a change of it draws a new frame.
    demo->root->setBackgroundColor(gfx::Color::dynamic(gfx::Color::white(), gfx::Color::grey(0.1)));
    sdl.window().setRootView(demo->root);
    auto target = ui::make<ScrollTarget>();
    target->setFrame({0, 100, 390, 100});
    demo->root->addSubview(target);
    ASSERT_TRUE(target->becomeFirstResponder());
    const double keyboardTop = 844 - options.keyboardHeight;

    struct Case {
        gfx::UserInterfaceStyle style;
        bool dark;
    };
    for (const Case& c :
         {Case{gfx::UserInterfaceStyle::Dark, true}, Case{gfx::UserInterfaceStyle::Light, false},
          Case{gfx::UserInterfaceStyle::Dark, true}}) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        sdl.window().setOverrideUserInterfaceStyle(c.style);
        auto shows = [&](const std::function<bool(double)>& wanted) {
            if (sdl.framesPresented() == 0 || !sdl.presentedPixels())
                return false;
            for (int y : {int(keyboardTop) + 4, 700, 840})
                for (int x : {4, 195, 386})
                    if (!wanted(relativeLuminance(pixel(*sdl.presentedPixels(), x, y))))
                        return false;
            return true;
        };
        if (c.dark) {
            EXPECT_TRUE(runUntil([&] { return shows([](double luminance) { return luminance < 0.1; }); }));
        } else {
            EXPECT_TRUE(runUntil([&] { return shows([](double luminance) { return luminance > 0.5; }); }));
            EXPECT_TRUE(near(pixel(*sdl.presentedPixels(), 195, 840), {209, 212, 219, 255}, 12));
        }
    }
}

// What the X server shows is what the window rendered: the first frame whole, then the part a tap changed.
// Frames go up without a wait for the server, so what it shows is read until it has caught up.
TEST_F(SdlHostTest, FramesReachTheXServerWholeThenWhereTheyChanged) {
    host::SdlHost::Options options;
    options.scale = 1;
    host::SdlHost sdl(options);
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();
    auto demo = DemoScreen::make();
    sdl.window().setRootView(demo->root);
    ASSERT_TRUE(runUntil([&] { return sdl.framesPresented() > 0; }));
    const auto shows = [&](const std::vector<std::pair<int, int>>& points) {
        auto& window = sdl.window();
        auto rendered =
            gfx::Image::fromPixels(gfx::Image::Format::BGRA8Premultiplied, window.framePixelWidth(),
                                   window.framePixelHeight(), window.frameBuffer());
        auto shown = serverPixels(390, 844);
        return shown && rendered && std::all_of(points.begin(), points.end(), [&](auto point) {
                   return near(pixel(*shown, point.first, point.second),
                               pixel(*rendered, point.first, point.second), 0);
               });
    };
    const std::vector<std::pair<int, int>> points{{2, 50}, {195, 300}, {195, 428}, {294, 210}, {30, 700}};
    EXPECT_TRUE(runUntil([&] { return shows(points); }));

    const int framesBefore = sdl.framesPresented();
    pushMouse(SDL_MOUSEBUTTONDOWN, 195, 428, 0);
    pushMouse(SDL_MOUSEBUTTONUP, 195, 428, 0);
    ASSERT_TRUE(runUntil([&] { return demo->taps == 1 && sdl.framesPresented() > framesBefore; }));
    EXPECT_LT(sdl.lastUploadedPixels(), 390.0 * 844 / 2);
    EXPECT_TRUE(runUntil([&] {
        auto shown = serverPixels(390, 844);
        return shown && near(pixel(*shown, 195, 428), {51, 204, 77, 255}) && shows(points);
    }));
}

// A list, a text field and an alert, driven by mouse and keyboard events
// through the SDL window, and shown as the window renders them.
TEST_F(SdlHostTest, FormScreenWithListTextFieldAndAlertRunsInAnSdlWindow) {
    host::SdlHost::Options options;
    options.scale = 1;
    options.keepPresentedPixels = true;
    host::SdlHost sdl(options);
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();
    auto screen = ui::make<FormDemoScreen>();
    sdl.window().setRootViewController(screen);
    ASSERT_TRUE(runUntil([&] { return sdl.framesPresented() > 0 && sdl.presentedPixels(); }));
    Uint32 windowId = 0;
    auto click = [&](gfx::Point point) {
        pushMouse(SDL_MOUSEBUTTONDOWN, int(point.x), int(point.y), windowId);
        pushMouse(SDL_MOUSEBUTTONUP, int(point.x), int(point.y), windowId);
    };
    auto centre = [](const ui::View& view) {
        return view.convert(gfx::Point{view.bounds().midX(), view.bounds().midY()}, nullptr);
    };

    // Click into the field and type: the text lands there, and the keyboard
    // area is drawn at the bottom while the field edits.
    click(centre(screen->field()));
    ASSERT_TRUE(runUntil([&] { return screen->field().isFirstResponder(); }));
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    typed.text.windowID = windowId;
    std::strcpy(typed.text.text, "Trip");
    SDL_PushEvent(&typed);
    ASSERT_TRUE(runUntil([&] { return screen->field().text() == "Trip"; }));
    ASSERT_TRUE(runUntil([&] {
        return near(pixel(*sdl.presentedPixels(), 195, 840), {209, 212, 219, 255}, 12);
    }));
    // A real keyboard's text comes only while SDL's text input is on.
    EXPECT_TRUE(SDL_IsTextInputActive());

    // Click a row: it is selected and the next frame shows its highlight.
    int thirdRow = int(FormDemoScreen::listTop + 2.5 * FormDemoScreen::rowHeight);
    click({300, double(thirdRow)});
    ASSERT_TRUE(runUntil([&] { return screen->list().indexPathForSelectedRow() == ui::IndexPath{0, 2}; }));
    ASSERT_TRUE(runUntil([&] {
        return near(pixel(*sdl.presentedPixels(), 380, thirdRow), {191, 217, 255, 255});
    }));

    // Delete brings up the alert; once it has settled, the window shows
    // what the toolkit renders.
    click(centre(screen->deleteButton()));
    ASSERT_TRUE(runUntil([&] {
        auto* alert = screen->alert();
        return alert && !alert->isBeingPresented();
    }));
    auto* alert = screen->alert();
    gfx::Rect card = alert->view()->convert(alert->cardFrame(), nullptr);
    auto rendered = sdl.window().render();
    const std::pair<int, int> points[] = {
        {int(card.midX()), int(card.minY()) + 10}, {380, thirdRow + 44}, {30, 20}};
    auto shownAsRendered = [&] {
        for (auto [x, y] : points)
            if (!near(pixel(*sdl.presentedPixels(), x, y), pixel(*rendered, x, y)))
                return false;
        return true;
    };
    // The last frame of the presentation may still be on its way to the screen.
    runUntil(shownAsRendered);
    for (auto [x, y] : points)
        EXPECT_TRUE(near(pixel(*sdl.presentedPixels(), x, y), pixel(*rendered, x, y))) << x << ", " << y;
    EXPECT_TRUE(near(pixel(*sdl.presentedPixels(), int(card.midX()), int(card.minY()) + 10),
                     {255, 255, 255, 255}, 24));

    // Its destructive action runs after the alert has gone and removes the row.
    ui::Control* destroy = nullptr;
    for (const auto& action : alert->actions())
        if (action->style() == ui::AlertAction::Style::Destructive)
            destroy = alert->controlFor(*action);
    ASSERT_NE(destroy, nullptr);
    click(centre(*destroy));
    ASSERT_TRUE(runUntil([&] { return !screen->log.empty(); }));
    EXPECT_EQ(screen->log, std::vector<std::string>{"delete"});
    EXPECT_EQ(screen->names.size(), 29u);
    EXPECT_EQ(screen->alert(), nullptr);
}

// Minimising the window sends the application to the background; restoring it brings it back to the
// foreground and active. A restore of a window that was not minimised (an unmaximise) changes nothing.
TEST_F(SdlHostTest, MinimiseAndRestoreMoveTheApplicationThroughTheBackground) {
    host::SdlHost sdl(host::SdlHost::Options{});
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();
    auto& app = ui::Application::shared();
    app.becomeActive();
    ASSERT_TRUE(runUntil([&] { return sdl.framesPresented() > 0; }));

    std::vector<std::string> posted;
    std::vector<core::NotificationCenter::Token> tokens;
    for (const char* name :
         {ui::Application::willResignActiveNotification, ui::Application::didEnterBackgroundNotification,
          ui::Application::willEnterForegroundNotification, ui::Application::didBecomeActiveNotification}) {
        tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
            name, [&posted, name](const core::Notification&) { posted.push_back(name); }));
    }
    auto pushWindowEvent = [](SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = Uint8(id);
        SDL_PushEvent(&event);
    };

    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(runUntil([&] { return app.applicationState() == ui::Application::State::Background; }));
    EXPECT_EQ(posted, (std::vector<std::string>{ui::Application::willResignActiveNotification,
                                                ui::Application::didEnterBackgroundNotification}));

    posted.clear();
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(runUntil([&] { return app.applicationState() == ui::Application::State::Active; }));
    EXPECT_EQ(posted, (std::vector<std::string>{ui::Application::willEnterForegroundNotification,
                                                ui::Application::didBecomeActiveNotification}));
}

namespace {

// Answers whether to quit as told; counts the questions and the terminations.
class QuitAskingDelegate : public ui::ApplicationDelegate {
public:
    bool applicationShouldTerminate(ui::Application&) override {
        ++asked;
        return answer;
    }
    void applicationWillTerminate(ui::Application&) override { ++terminated; }

    bool answer{false};
    int asked{0};
    int terminated{0};
};

} // namespace

TEST_F(SdlHostTest, ClosingTheWindowAsksTheAppWhichMayPutTheEndOff) {
    host::SdlHost sdl(host::SdlHost::Options{});
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();
    auto& app = ui::Application::shared();
    const auto previous = app.delegate();
    auto delegate = std::make_shared<QuitAskingDelegate>();
    app.setDelegate(delegate);
    SDL_Event quit{};
    quit.type = SDL_QUIT;

    // "Not yet": the app keeps running.
    SDL_PushEvent(&quit);
    ASSERT_TRUE(runUntil([&] { return delegate->asked == 1; }));
    EXPECT_EQ(delegate->terminated, 0);
    // The app ends itself later (the user confirmed): the run ends.
    core::DispatchQueue::main().async([&app] { app.terminate(); });
    sdl.run();
    EXPECT_EQ(delegate->terminated, 1);

    // "Yes": the close ends the run at once.
    delegate->answer = true;
    SDL_PushEvent(&quit);
    sdl.run();
    EXPECT_EQ(delegate->asked, 2);
    EXPECT_EQ(delegate->terminated, 2);
    app.setDelegate(previous);
}

// The run loop sleeps on the X server's connection: a close that comes while it sleeps (nothing queued in
// the process, no timer due) wakes it, and the run ends. Were the connection not watched, run() would sleep
// on.
TEST_F(SdlHostTest, AnEventFromTheServerWakesTheSleepingRunLoop) {
    host::SdlHost sdl(host::SdlHost::Options{});
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();
    auto& app = ui::Application::shared();
    const auto previous = app.delegate();
    auto delegate = std::make_shared<QuitAskingDelegate>();
    delegate->answer = true;
    app.setDelegate(delegate);
    core::RunLoop::main().drainMain();
    const unsigned long window = newestSdlX11Window();
    ASSERT_NE(window, 0u);
    // The close is sent once the main thread sleeps in the wait (the only ppoll of the process).
    const std::string mainSyscall = "/proc/self/task/" + std::to_string(gettid()) + "/syscall";
    std::atomic<bool> sent{false};
    std::thread windowManager([&] {
        for (;;) {
            std::ifstream file(mainSyscall);
            long number = -1;
            if (file >> number && number == SYS_ppoll)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sent = sendWindowManagerClose(window);
    });
    sdl.run();
    windowManager.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(delegate->asked, 1);
    EXPECT_EQ(delegate->terminated, 1);
    app.setDelegate(previous);
}

namespace {

// A host built in memory the test can inspect after the host has ended.
struct HostInPlace {
    explicit HostInPlace(const host::SdlHost::Options& options)
        : sdl(std::construct_at(reinterpret_cast<host::SdlHost*>(bytes.data()), options)) {}
    ~HostInPlace() { end(); }
    HostInPlace(const HostInPlace&) = delete;
    HostInPlace& operator=(const HostInPlace&) = delete;

    void end() {
        if (sdl)
            std::destroy_at(sdl);
        sdl = nullptr;
    }

    alignas(host::SdlHost) std::array<std::byte, sizeof(host::SdlHost)> bytes{};
    host::SdlHost* sdl;
};

} // namespace

// A host that ends while something moves still has a frame timer pending. The memory it occupied then
// belongs to someone else (a later test's locals), so that timer must not run into it.
TEST_F(SdlHostTest, AHostThatEndsWhileSomethingMovesLeavesNoTimerBehind) {
    host::SdlHost::Options options;
    options.scale = 1;
    HostInPlace place(options);
    auto& sdl = *place.sdl;
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();
    auto root = ui::make<ui::View>();
    sdl.window().setRootView(root);
    ASSERT_TRUE(runUntil([&] { return sdl.framesPresented() > 0; }));
    ui::View::animate(60.0, [&] { root->setAlpha(0.5); });
    const int before = sdl.framesPresented();
    ASSERT_TRUE(runUntil([&] { return sdl.framesPresented() > before; }));

    place.end();
    constexpr std::byte mark{0xA5};
    std::ranges::fill(place.bytes, mark);
    // Timers run in deadline order: once this one has run, any the host left would have run before it.
    auto& loop = core::RunLoop::main();
    bool later = false;
    loop.schedule(loop.now() + 1.0 / 60.0, [&later] { later = true; });
    ASSERT_TRUE(runUntil([&] { return later; }));
    EXPECT_TRUE(std::ranges::all_of(place.bytes, [&](std::byte b) { return b == mark; }));
}
