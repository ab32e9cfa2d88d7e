#include "support/UiTest.h"

#include <ui/Layer.h>
#include <ui/Window.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A one-pixel checkerboard over a gradient: sampled from the full pixels it aliases, from a level it
// averages to grey.
std::shared_ptr<gfx::Image> checkerboard(int width, int height) {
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

class RasterizedLayerThreadedTest : public UiTest {};

} // namespace

// A kept picture drawn from a finer level while the wanted one is made in the background is made again
// when that level arrives.
TEST_F(RasterizedLayerThreadedTest, APictureDrawnWhileAnImageLevelIsMadeIsMadeAgainWhenItArrives) {
    auto image = checkerboard(4000, 3000);
    auto window = ui::make<ui::Window>(gfx::Rect{0, 0, 1000, 750}, 1.0);
    auto kept = ui::make<ui::Layer>();
    kept->setFrame({0, 0, 1000, 750});
    kept->setShouldRasterize(true);
    auto shown = ui::make<ui::Layer>();
    shown->setContents(image);
    shown->setFrame({0, 0, 1000, 750});
    kept->addSublayer(shown);
    window->layer()->addSublayer(kept);

    window->renderFrame();
    EXPECT_EQ(window->lastRenderStats().layersRasterized, 1);
    ASSERT_TRUE(runUntil([&] { return window->needsRender(); }, 20));
    ASSERT_TRUE(image->builtLevel(2));
    window->renderFrame();
    EXPECT_EQ(window->lastRenderStats().layersRasterized, 1);
    // Drawn from the 1000×750 level now: the checkerboard averages to grey.
    EXPECT_NEAR(window->frameBuffer()[(375 * 1000 + 500) * 4], 128, 2);
    EXPECT_FALSE(window->needsRender());
}
