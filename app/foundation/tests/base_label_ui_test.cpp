#include <foundation/BaseLabel.h>

#include <host/HeadlessHost.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <optional>

namespace foundation {

namespace {

// The top-left corner of the ink (any clearly visible pixel) in an image, in pixels.
std::optional<std::pair<int, int>> inkOrigin(const gfx::Image& image) {
    auto pixels = image.drawable();
    std::optional<int> left, top;
    for (int y = 0; y < pixels->pixelHeight(); ++y)
        for (int x = 0; x < pixels->pixelWidth(); ++x)
            if (pixels->row(y)[4 * x + 3] > 128) {
                left = left ? std::min(*left, x) : x;
                top = top ? std::min(*top, y) : y;
            }
    if (!left)
        return std::nullopt;
    return std::pair{*left, *top};
}

} // namespace

TEST(BaseLabel, DrawsTheTextInsideItsInsets) {
    host::HeadlessHost host({390, 844}, 1);
    auto plain = ui::make<BaseLabel>();
    auto inset = ui::make<BaseLabel>();
    EXPECT_EQ(inset->contentInset(), gfx::EdgeInsets{});
    for (const auto& label : {plain, inset}) {
        label->setFrame({0, 0, 200, 60});
        label->setText("Hello");
        label->setTextColor(gfx::Color::black());
        host.window().addSubview(label);
    }
    // Top and bottom insets of equal size keep the vertical centre; the top inset of 20 against a bottom of
    // 0 moves the text down by half of it.
    inset->setContentInset({20, 30, 0, 0});
    host.runTurns();
    EXPECT_EQ(inset->intrinsicContentSize(), plain->intrinsicContentSize());
    auto a = inkOrigin(*plain->snapshot(1));
    auto b = inkOrigin(*inset->snapshot(1));
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(b->first - a->first, 30, 1);
    EXPECT_NEAR(b->second - a->second, 10, 1);
}

} // namespace foundation
