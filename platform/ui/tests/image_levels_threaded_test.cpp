/*
 * Checks that drawing a large image goes on while its smaller levels are made in the background,
 * and that finished levels are then picked up. A level halves both sides of the one before: from
 * 4000 by 3000, level 1 is 2000 by 1500, level 2 is 1000 by 750 and level 3 is 500 by 375. One
 * test works through two windows, the other through a bare drawing context.
 */
#include <ui/Layer.h>
#include <ui/Window.h>

#include <core/RunLoop.h>

#include <gfx/Context.h>
#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

// The first channel alternates between 0 and 255 from pixel to pixel, so it turns to mid grey once
// neighbours are averaged. Alpha is full everywhere, so the premultiplied format needs no change
// to the colours.
std::shared_ptr<gfx::Image> photo(int width, int height) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = px.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t((x + y) % 2 ? 255 : 0);
            p[1] = std::uint8_t(x * 255 / width);
            p[2] = std::uint8_t(y * 255 / height);
            p[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(px), true);
}

// The layer fills a window of scale 1, so the window's size alone sets the zoom: 1000 wide shows a
// 4000 wide image at a quarter.
std::shared_ptr<ui::Window> windowShowing(std::shared_ptr<gfx::Image> image, double width, double height) {
    auto window = ui::make<ui::Window>(gfx::Rect{0, 0, width, height}, 1.0);
    auto layer = ui::make<ui::Layer>();
    layer->setContents(std::move(image));
    layer->setFrame({0, 0, width, height});
    window->layer()->addSublayer(layer);
    return window;
}

} // namespace

// Two windows show one large image at different zooms while its levels are made in the
// background: each draws from what exists meanwhile, then once more when its level arrives.
TEST(ImageLevelsThreaded, WindowsDrawWhileLevelsAreMadeAndRedrawOnceWhenTheyArrive) {
    auto& loop = core::RunLoop::main();
    auto image = photo(4000, 3000);
    auto quarter = windowShowing(image, 1000, 750);
    auto eighth = windowShowing(image, 500, 375);
    quarter->renderFrame();
    eighth->renderFrame();
    // Waiting for a level does not keep a window dirty, so a flag raised later means that its
    // level has arrived.
    EXPECT_FALSE(quarter->needsRender());
    EXPECT_FALSE(eighth->needsRender());
    // A copy, because later frames are drawn into the window's buffer.
    auto firstQuarter = std::vector(quarter->frameBuffer().begin(), quarter->frameBuffer().end());

    // Both keep drawing while the worker makes the levels.
    auto& shownLayer = *quarter->layer()->sublayers().front();
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // A window whose level has arrived is left undrawn, so its flag stays up until the
            // other window's is up too.
            if (quarter->needsRender() && eighth->needsRender())
                return true;
            if (!quarter->needsRender()) {
                // Switching the opacity gives the next frame a real change to draw.
                shownLayer.setOpacity(shownLayer.opacity() == 1 ? 0.99 : 1);
                quarter->renderFrame();
            }
            return false;
        },
        20));
    EXPECT_TRUE(image->builtLevel(3));
    // Back to full opacity, so the pixel checked below is not blended.
    quarter->layer()->sublayers().front()->setOpacity(1);
    quarter->renderFrame();
    eighth->renderFrame();
    EXPECT_TRUE(image->builtLevel(2));
    // Drawn from the 1000×750 level now: the checkerboard averages to grey.
    auto shown = quarter->frameBuffer();
    EXPECT_NEAR(shown[(375 * 1000 + 500) * 4], 128, 2);
    EXPECT_NE(std::vector(shown.begin(), shown.end()), firstQuarter);
    // One redraw each, then nothing more to do.
    loop.runTurns(3);
    EXPECT_FALSE(quarter->needsRender());
    EXPECT_FALSE(eighth->needsRender());
}

TEST(ImageLevelsThreaded, UntilALevelIsReadyTheNearestFinerOneIsDrawn) {
    auto& loop = core::RunLoop::main();
    auto image = photo(4000, 3000);
    // Makes level 1 on the spot, so the first draw has something finer than its target to fall
    // back on.
    image->level(1); // 2000×1500 exists, 500×375 not yet
    // Atomic, so the count stays correct even if the handler runs on another thread.
    std::atomic<int> ready{0};
    std::vector<std::uint8_t> pixels(500 * 375 * 4);
    gfx::Context context(pixels.data(), 500, 375, 500 * 4);
    context.setLevelReadyHandler([&] { ++ready; });
    context.drawImage(*image, gfx::Rect{0, 0, 500, 375});
    EXPECT_EQ(context.lastSampledImageSize(), (gfx::Size{2000, 1500}));
    // Drawing asked for the missing level, and the handler reports when it can be used.
    ASSERT_TRUE(loop.runUntil([&] { return ready.load() == 1; }, 20));
    context.drawImage(*image, gfx::Rect{0, 0, 500, 375});
    EXPECT_EQ(context.lastSampledImageSize(), (gfx::Size{500, 375}));
    // The second draw found its level ready, so the handler was not called again.
    EXPECT_EQ(ready.load(), 1);
}
