// The drawing board as a new user meets it in the desktop window: a demo board over a sample photo in
// a real SDL window on a private X server, driven with the mouse (drag paints, Ctrl-drag zooms,
// Shift-drag moves, a double click resets).
#include "support/SdlDisplayTest.h"

#include <ai/DrawingBoard.h>
#include <ai/DrawingBoardDelegate.h>

#include <host/SdlHost.h>

#include <ui/ImageView.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <core/RunLoop.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <SDL.h>
#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// SDL's X11 back end keeps a D-Bus connection for the life of the process, and the text stack keeps
// its caches.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n";
}

namespace ai {

namespace {

class CountingDelegate : public DrawingBoardDelegate {
public:
    void didFinishDrawing(std::shared_ptr<gfx::Image> mask) override { masks.push_back(std::move(mask)); }
    std::vector<std::shared_ptr<gfx::Image>> masks;
};

// A sample photo: sky over a meadow with a pale sun, 1200 × 900 pixels.
std::shared_ptr<gfx::Image> samplePhoto() {
    const int w = 1200, h = 900;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t(y) * w + x) * 4;
            const double sun = std::hypot(x - 900.0, y - 200.0);
            if (sun < 90) {
                p[0] = 250, p[1] = 230, p[2] = 160;
            } else if (y < h * 0.6) {
                p[0] = std::uint8_t(90 + y / 8), p[1] = std::uint8_t(150 + y / 10), p[2] = 235;
            } else {
                p[0] = std::uint8_t(60 + (x % 37)), p[1] = std::uint8_t(140 + (y % 23)), p[2] = 70;
            }
            p[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, w, h, std::move(rgba), true);
}

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = SDL_BUTTON_LMASK;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

// Press, move in steps, release, with `modifiers` held.
void mouseDrag(int fromX, int fromY, int toX, int toY, SDL_Keymod modifiers = KMOD_NONE) {
    SDL_SetModState(modifiers);
    pushMouse(SDL_MOUSEBUTTONDOWN, fromX, fromY);
    for (int step = 1; step <= 10; ++step)
        pushMouse(SDL_MOUSEMOTION, fromX + (toX - fromX) * step / 10, fromY + (toY - fromY) * step / 10);
    pushMouse(SDL_MOUSEBUTTONUP, toX, toY);
}

bool runUntil(const std::function<bool()>& condition) {
    return core::RunLoop::main().runUntil(condition, testkit::kPatienceSeconds);
}

int redness(const gfx::Image& image, int x, int y) {
    auto rgba = image.converted(gfx::Image::Format::RGBA8);
    const std::uint8_t* p = rgba->row(y) + 4 * x;
    return int(p[0]) - int(p[2]);
}

class DrawingBoardSdlTest : public SdlDisplayTest {};

TEST_F(DrawingBoardSdlTest, TheMouseDrawsZoomsMovesAndResetsTheBoard) {
    host::SdlHost::Options options;
    options.scale = 1;
    options.keepPresentedPixels = true;
    host::SdlHost sdl(options);
    ASSERT_TRUE(sdl.isOpen()) << sdl.error();

    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    root->setBackgroundColor(gfx::Color::white());
    auto board = ui::make<DrawingBoard>(gfx::Rect{0, 100, 390, 600});
    root->addSubview(board);
    auto delegate = std::make_shared<CountingDelegate>();
    board->setDelegate(delegate);
    auto photo = samplePhoto();
    board->setImage(photo);
    board->imageView()->setImage(photo);
    board->layoutImage();
    sdl.window().setRootView(root);
    ASSERT_TRUE(runUntil([&] { return sdl.framesPresented() > 0 && sdl.presentedPixels(); }));
    const int before = redness(*sdl.presentedPixels(), 195, 330);

    // A plain drag paints a red trace and reports a photo-sized mask.
    mouseDrag(80, 330, 310, 330);
    ASSERT_TRUE(runUntil([&] { return delegate->masks.size() == 1; }));
    ASSERT_TRUE(delegate->masks[0]);
    EXPECT_EQ(delegate->masks[0]->pixelWidth(), 1200);
    ASSERT_TRUE(runUntil([&] { return redness(*sdl.presentedPixels(), 195, 330) > before + 60; }));

    // Ctrl-drag zooms about the press point; no stroke comes of it.
    mouseDrag(195, 400, 295, 400, KMOD_LCTRL);
    ASSERT_TRUE(runUntil([&] { return std::abs(board->scale() - std::exp(100.0 / 150.0)) < 1e-6; }));
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(delegate->masks.size(), 1u);

    // Shift-drag moves the photo by as much as the pointer went.
    mouseDrag(195, 400, 245, 450, KMOD_LSHIFT);
    ASSERT_TRUE(runUntil([&] { return board->offset() == gfx::Point{50, 50}; }));
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(delegate->masks.size(), 1u);

    // A double click puts it back.
    for (int click = 0; click < 2; ++click) {
        pushMouse(SDL_MOUSEBUTTONDOWN, 195, 400);
        pushMouse(SDL_MOUSEBUTTONUP, 195, 400);
    }
    ASSERT_TRUE(runUntil([&] { return board->scale() == 1 && board->offset() == gfx::Point{0, 0}; }));
    EXPECT_EQ(delegate->masks.size(), 1u);
}

} // namespace

} // namespace ai
