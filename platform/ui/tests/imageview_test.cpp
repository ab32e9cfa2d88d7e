/*
 * Renders image views offscreen and reads pixels back to check where a content mode places an
 * image and how a tint recolours it. The pixel tests build small images in memory, put the view
 * inside a parent and sample the parent's snapshot at positions given in points. The highlight and
 * animation tests compare image pointers instead, through the view's displayed image and the
 * contents of its layer. The animation tests move time with advance and then call turn before they
 * read the view again.
 */
#include "support/UiTest.h"
#include <testkit/Pixels.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>

#include <gfx/Image.h>

#include <vector>

using namespace testkit;

namespace {

// A width × height image (scale 1): the left half red, the right half blue.
std::shared_ptr<gfx::Image> halves(int width, int height) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer division: at the width of 20 used below, columns 0 to 9 are red and 10 to 19
            // blue. An odd width would give the extra column to blue.
            bool left = x < width / 2;
            rgba.insert(rgba.end(), {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255), 255});
        }
    // The loops have appended exactly width × height × 4 bytes, row by row without padding.
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(rgba));
}

// A solid image of one colour; `inset` pixels around the edge are transparent.
std::shared_ptr<gfx::Image> solid(Pixel colour, int size, int inset = 0) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // With size 20 and inset 5, x and y from 5 to 14 are inside, a 10 × 10 square. With
            // the default inset of 0 the whole image is opaque.
            bool inside = x >= inset && y >= inset && x < size - inset && y < size - inset;
            if (inside)
                rgba.insert(rgba.end(),
                            {std::uint8_t(colour.r), std::uint8_t(colour.g), std::uint8_t(colour.b), 255});
            else
                rgba.insert(rgba.end(), {0, 0, 0, 0});
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, size, size, std::move(rgba));
}

} // namespace

// Adds one helper to the shared fixture for the content mode test; the other tests build their own
// views.
class ImageViewTest : public UiTest {
protected:
    // A 40 × 40 green backdrop clipping a 40 × 40 image view.
    std::shared_ptr<gfx::Image> render(ui::ContentMode mode, std::shared_ptr<gfx::Image> image) {
        auto backdrop = ui::make<ui::View>(gfx::Rect{0, 0, 40, 40});
        backdrop->setBackgroundColor(gfx::Color::rgb(0, 1, 0));
        // Keeps an image that overflows, such as the 80 point wide aspect fill, within the
        // backdrop's 40 points.
        backdrop->setClipsToBounds(true);
        auto view = ui::make<ui::ImageView>(gfx::Rect{0, 0, 40, 40});
        view->setContentMode(mode);
        view->setImage(std::move(image));
        backdrop->addSubview(view);
        // At scale 2 the 40 points become 80 pixels, so half-point sample positions such as 0.5
        // and 39.5 fall inside the picture.
        return backdrop->snapshot(2);
    }
};

TEST_F(ImageViewTest, ContentModesPlaceTheImage) {
    using M = ui::ContentMode;
    struct Case {
        M mode;
        gfx::Rect drawn; // where the 20 × 10 image lands in the 40 × 40 view
    };
    // Fit scales the image by 2 to 40 × 20 and leaves (40 - 20) / 2 = 10 points above it. Fill
    // scales it by 4 to 80 × 40, which hangs over by 20 points on the left and on the right. The
    // modes from Center down keep 20 × 10 and differ only in the origin: Center gives (40 - 20) /
    // 2 = 10 and (40 - 10) / 2 = 15.
    const Case cases[] = {
        {M::ScaleToFill, {0, 0, 40, 40}},
        {M::ScaleAspectFit, {0, 10, 40, 20}},
        {M::ScaleAspectFill, {-20, 0, 80, 40}},
        {M::Center, {10, 15, 20, 10}},
        {M::Top, {10, 0, 20, 10}},
        {M::Bottom, {10, 30, 20, 10}},
        {M::Left, {0, 15, 20, 10}},
        {M::Right, {20, 15, 20, 10}},
        {M::TopLeft, {0, 0, 20, 10}},
        {M::BottomRight, {20, 30, 20, 10}},
    };
    auto image = halves(20, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
        auto shot = render(c.mode, image);
        const gfx::Rect& r = c.drawn;
        const double y = r.midY();
        // Left quarter red, right quarter blue (clipped to the view).
        double leftX = std::max(0.5, r.minX() + r.size.width / 4);
        // The clamps matter for fill, where the quarter points are -20 + 20 = 0 and 60 - 20 = 40,
        // both on the view's edge, and move to 0.5 and 39.5. For fit the samples stay at 10 and
        // 30.
        double rightX = std::min(39.5, r.maxX() - r.size.width / 4);
        EXPECT_TRUE(pixelNear(*shot, leftX, y, red));
        EXPECT_TRUE(pixelNear(*shot, rightX, y, blue));
        // Just outside the image: the backdrop.
        if (r.minY() >= 2) {
            // Reads one point above the image, so cases that touch the top edge have to be
            // skipped.
            EXPECT_TRUE(pixelNear(*shot, r.midX(), r.minY() - 1, green));
        }
        // Needs free space on the right: Center ends at 30 and is read at 31, while Right ends at
        // 40 and is skipped.
        if (r.maxX() <= 38) {
            EXPECT_TRUE(pixelNear(*shot, r.maxX() + 1, y, green));
        }
    }
}

TEST_F(ImageViewTest, TemplateImagesTakeTheTintColour) {
    auto parent = ui::make<ui::View>(gfx::Rect{0, 0, 20, 20});
    auto view = ui::make<ui::ImageView>(gfx::Rect{0, 0, 20, 20});
    parent->addSubview(view);
    auto icon = solid(blue, 20, 5); // blue square with a transparent border
    view->setImage(icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate));

    // Set on the parent only, so the view has to inherit the tint.
    parent->setTintColor(gfx::Color::rgb(1, 0, 0));
    auto shot = parent->snapshot(1);
    // The point (10, 10) lies in the opaque square and (2, 2) in the border. The parent has no
    // background colour set, so the border's transparency shows in the snapshot.
    EXPECT_TRUE(pixelNear(*shot, 10, 10, red));
    EXPECT_TRUE(pixelNear(*shot, 2, 2, transparent)); // alpha kept

    view->setTintColor(gfx::Color::rgb(0, 1, 0)); // its own tint wins
    EXPECT_TRUE(pixelNear(*parent->snapshot(1), 10, 10, green));

    // The same pixels as an ordinary image keep their colours.
    view->setImage(icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysOriginal));
    EXPECT_TRUE(pixelNear(*parent->snapshot(1), 10, 10, blue));
    view->setImage(icon);
    EXPECT_TRUE(pixelNear(*parent->snapshot(1), 10, 10, blue));
}

TEST_F(ImageViewTest, HighlightedImageReplacesTheImageWhileHighlighted) {
    auto normal = solid(red, 4);
    auto highlighted = solid(blue, 4);
    auto view = ui::make<ui::ImageView>(normal);
    EXPECT_EQ(view->frame().size, (gfx::Size{4, 4})); // sized to its image
    EXPECT_FALSE(view->isUserInteractionEnabled());
    view->setHighlighted(true);
    // The highlighted state alone must not blank the view: it falls back to the normal image.
    EXPECT_EQ(view->displayedImage(), normal); // no highlighted image yet
    view->setHighlightedImage(highlighted);
    EXPECT_EQ(view->displayedImage(), highlighted);
    // Checks the layer as well as the view's own answer, so a state change that fails to reach the
    // layer would be noticed.
    EXPECT_EQ(view->layer()->contents(), highlighted);
    view->setHighlighted(false);
    EXPECT_EQ(view->layer()->contents(), normal);
}

TEST_F(ImageViewTest, AnimationImagesAdvanceOnTheClock) {
    auto still = solid(white, 4);
    std::vector<std::shared_ptr<gfx::Image>> frames{solid(red, 4), solid(green, 4), solid(blue, 4)};
    auto view = ui::make<ui::ImageView>(still);
    view->setAnimationImages(frames);
    // Three frames share 0.3 seconds, 0.1 each, so two passes take 0.6.
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(2);
    EXPECT_EQ(view->displayedImage(), still); // not started

    view->startAnimating();
    EXPECT_TRUE(view->isAnimating());
    // The first entry is taken before time moves, so starting must put the first frame in the
    // layer at once.
    std::vector<std::shared_ptr<const gfx::Image>> shown{view->layer()->contents()};
    // Look in the middle of each frame's time, away from frame edges.
    advance(0.05);
    turn();
    // The samples fall at 0.15, 0.25, 0.35, 0.45, 0.55 and 0.65 seconds. The first five show
    // frames 1, 2, 0, 1 and 2; the last is past 0.6, when the still image is back.
    for (int step = 0; step < 6; ++step) {
        advance(0.1);
        turn();
        shown.push_back(view->layer()->contents());
    }
    // Two passes, then back to the still image.
    const std::vector<std::shared_ptr<const gfx::Image>> expected{frames[0], frames[1], frames[2], frames[0],
                                                                  frames[1], frames[2], still};
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(ImageViewTest, StopAnimatingShowsTheImageAgain) {
    auto still = solid(white, 4);
    auto view = ui::make<ui::ImageView>(still);
    view->setAnimationImages({solid(red, 4), solid(green, 4)});
    view->setAnimationDuration(1);
    view->startAnimating(); // repeats until stopped
    // Each of the two frames lasts 0.5 seconds. After ten full passes 0.6 seconds remain, which is
    // inside the second frame, index 1.
    advance(10.6);
    turn();
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), view->animationImages()[1]);
    view->stopAnimating();
    EXPECT_EQ(view->layer()->contents(), still);

    // A view released while animating stops its clock work.
    std::weak_ptr<ui::ImageView> weak = view;
    view->startAnimating();
    view.reset();
    // Expiry right after the reset shows that the running animation holds no owning reference to
    // the view. The advance that follows gives any leftover callback a chance to run.
    EXPECT_TRUE(weak.expired());
    advance(1);
    turn();
}
