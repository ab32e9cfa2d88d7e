#include "support/DemoScreen.h"
#include "support/Xvfb.h"

#include <host/SdlHost.h>

#include <ui/PinchGestureRecognizer.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// SDL's X11 back end keeps a D-Bus connection for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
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
    return core::RunLoop::main().runUntil(condition, 10.0);
}

} // namespace

// Opens the demo screen in a real SDL window on a private X server.
TEST(SdlHost, DemoScreenOpensInAnSdlWindowUnderXvfb) {
    std::string why;
    auto xvfb = Xvfb::start(why);
    if (!xvfb) {
        const char* ci = std::getenv("CI");
        if (ci && std::strcmp(ci, "true") == 0)
            FAIL() << "no display for the SDL host test: " << why;
        GTEST_SKIP() << "no display for the SDL host test: " << why;
    }
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Plain X11 drawing, no OpenGL emulation on the CPU.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);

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
