/*
 * Renders a title on a red background into an image and reads single pixels, to show that the view
 * draws with a title and leaves nothing behind without one.
 */
#include <text/Render/TextKitRender.h>

#include <testkit/ScreenTest.h>

#include <gfx/Image.h>

#include <ui/Window.h>

#include <gtest/gtest.h>

namespace text {
namespace {

class TextKitRenderTest : public testkit::ScreenTest {};

int alphaAt(const gfx::Image& image, int x, int y) {
    // In RGBA8 a pixel takes four bytes, and the last is its alpha.
    const auto rgba = image.converted(gfx::Image::Format::RGBA8);
    return rgba->row(y)[x * 4 + 3];
}

TEST_F(TextKitRenderTest, WrapsInsideThePaddingAndClearsWithoutATitle) {
    auto view = ui::make<TextKitRender>(gfx::Rect{0, 0, 200, 100});
    window().addSubview(view);
    TextModel model;
    model.title = "Hello there";
    model.fontName = "Inter-Regular";
    model.fontSize = 20;
    model.background.color = TextColorModel{1, {"#FF0000"}};
    model.background.alpha = 1;
    view->setData(TextRenderData(model));
    view->layoutIfNeeded();
    ASSERT_TRUE(view->layout());
    // The padding is 10 on each side for a font size of 20, which leaves 180 for the text.
    EXPECT_EQ(view->layout()->limit().width, 200 - 2 * 10);
    const auto drawn = view->snapshot(1);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(alphaAt(*drawn, 100, 50), 255);

    // The red background stays in the model, so a transparent middle proves that it goes away
    // together with the title.
    model.title.clear();
    view->setData(TextRenderData(model));
    const auto cleared = view->snapshot(1);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(alphaAt(*cleared, 100, 50), 0);
    EXPECT_EQ(alphaAt(*cleared, 10, 10), 0);
}

} // namespace
} // namespace text
