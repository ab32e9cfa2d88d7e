/*
 * Builds small view and layer trees in a 200 by 200 point window at scale 2, renders them to an
 * image and compares colours at chosen points with what the tree should give. The fixture makes a
 * fresh window for each test; a test attaches its views or bare layers, asks for a frame, then
 * often changes a property and asks for another. Sample points are in points, not pixels, and tend
 * to sit a few points to one side of an edge, so a shape drawn slightly off shows up as a wrong
 * colour. Two tests read a single view instead of the window, through its snapshot or through the
 * colour at one point.
 */
#include "support/UiTest.h"
#include <testkit/Pixels.h>

#include <ui/ColorAt.h>
#include <ui/GradientLayer.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <gfx/Context.h>
#include <gfx/Image.h>

#include <numbers>
#include <optional>

using namespace testkit;

namespace {

// These are the colours given to views and layers. The bare names red, green and blue in the
// checks are the pixel values expected back.
const gfx::Color redColor = gfx::Color::rgb(1, 0, 0);
const gfx::Color greenColor = gfx::Color::rgb(0, 1, 0);
const gfx::Color blueColor = gfx::Color::rgb(0, 0, 1);

// The frame need not be square, and it is in the coordinates of whichever parent the view is later
// added to.
std::shared_ptr<ui::View> square(gfx::Rect frame, const gfx::Color& color) {
    auto view = ui::make<ui::View>(frame);
    view->setBackgroundColor(color);
    return view;
}

} // namespace

class Rendering : public UiTest {
protected:
    // At scale 2 a point spans two pixels, so a coordinate ending in .5 names the second of them:
    // 199.5 is pixel 399, the last one.
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 200, 200}, 2.0);
    }
    // Renders the tree as it stands now, so call it again after each change. Some tests drop the
    // image and call it only to drive a render pass.
    std::shared_ptr<gfx::Image> frame() { return window->render(); }

    std::shared_ptr<ui::Window> window;
};

TEST_F(Rendering, WindowFrameHasThePixelSizeOfItsScale) {
    window->setBackgroundColor(gfx::Color::white());
    auto image = frame();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 400);
    EXPECT_EQ(image->pixelHeight(), 400);
    EXPECT_EQ(image->scale(), 2.0);
    EXPECT_TRUE(pixelNear(*image, 199.5, 199.5, white));
}

TEST_F(Rendering, CornerRadiusAndBorder) {
    auto card = square({50, 50, 100, 100}, gfx::Color::white());
    card->layer()->setCornerRadius(30);
    card->layer()->setBorderWidth(4);
    card->layer()->setBorderColor(blueColor);
    window->addSubview(card);
    auto image = frame();
    EXPECT_TRUE(pixelNear(*image, 52, 52, transparent)); // cut corner
    EXPECT_TRUE(pixelNear(*image, 100, 51, blue));       // border along the top edge
    EXPECT_TRUE(pixelNear(*image, 51, 100, blue));       // and the left
    EXPECT_TRUE(pixelNear(*image, 100, 56, white));      // inside the border
    EXPECT_TRUE(pixelNear(*image, 100, 100, white));
    EXPECT_TRUE(pixelNear(*image, 149.5, 149.5, transparent));
}

// A corner radius alone does not clip subviews. The point (3, 3) is 52.3 from the corner's centre
// at (40, 40), outside the radius of 40, yet stays red until clipping is turned on.
TEST_F(Rendering, MasksToBoundsClipsSubviewsToTheRoundedShape) {
    auto clip = square({0, 0, 100, 100}, gfx::Color::clear());
    clip->layer()->setCornerRadius(40);
    auto content = square({0, 0, 100, 100}, redColor);
    clip->addSubview(content);
    window->addSubview(clip);
    EXPECT_TRUE(pixelNear(*frame(), 3, 3, red));
    clip->setClipsToBounds(true);
    auto image = frame();
    EXPECT_TRUE(pixelNear(*image, 3, 3, transparent));
    EXPECT_TRUE(pixelNear(*image, 50, 50, red));
}

// The body spans 40 to 100 and its shadow 60 to 120. The path is in the layer's own coordinates
// and equals its bounds, so both passes must give the same pixels.
TEST_F(Rendering, ShadowFallsOutsideTheBodyWithItsOffset) {
    for (bool withPath : {false, true}) {
        SCOPED_TRACE(withPath);
        auto body = square({40, 40, 60, 60}, gfx::Color::black());
        body->layer()->setShadowColor(redColor);
        body->layer()->setShadowOpacity(1);
        body->layer()->setShadowRadius(2);
        body->layer()->setShadowOffset({20, 20});
        if (withPath)
            body->layer()->setShadowPath(gfx::Path::rect({0, 0, 60, 60}));
        window->addSubview(body);
        auto image = frame();
        EXPECT_TRUE(pixelNear(*image, 70, 70, black)); // the body covers its own shadow
        EXPECT_TRUE(pixelNear(*image, 110, 110, red)); // past the body, within the offset shadow
        EXPECT_TRUE(pixelNear(*image, 30, 30, transparent));
        EXPECT_TRUE(pixelNear(*image, 130, 70, transparent));
        // The shadow's edge is blurred: about half strength on the edge line.
        EXPECT_NEAR(pixelAt(*image, 120, 110).a, 128, 40);
        // Without this the first body would stay in the window, and its shadow could satisfy the
        // checks of the second pass.
        body->removeFromSuperview();
    }
}

TEST_F(Rendering, MaskLayerKeepsOnlyWhatItCovers) {
    auto masked = square({0, 0, 100, 100}, redColor);
    auto mask = ui::make<ui::Layer>();
    mask->setFrame({0, 0, 50, 100});
    // Only the mask's alpha counts: a black mask leaves the view red, not black.
    mask->setBackgroundColor(gfx::Color::black());
    masked->layer()->setMask(mask);
    window->addSubview(masked);
    auto image = frame();
    EXPECT_TRUE(pixelNear(*image, 25, 50, red));
    EXPECT_TRUE(pixelNear(*image, 75, 50, transparent));

    // Half-transparent mask: half-transparent result.
    mask->setBackgroundColor(gfx::Color::grey(0, 0.5));
    EXPECT_NEAR(pixelAt(*frame(), 25, 50).a, 128, 3);
}

TEST_F(Rendering, ShapeLayerFillsStrokesAndTrimsItsStroke) {
    auto shape = ui::make<ui::ShapeLayer>();
    shape->setFrame({0, 0, 200, 200});
    // The stroke is centred on the path, so at width 6 the left edge covers x from 17 to 23 and
    // overlaps the fill by 3 points.
    shape->setPath(gfx::Path::rect({20, 20, 60, 60}));
    shape->setFillColor(greenColor);
    shape->setStrokeColor(blueColor);
    shape->setLineWidth(6);
    window->layer()->addSublayer(shape);
    auto line = ui::make<ui::ShapeLayer>();
    line->setFrame({0, 0, 200, 200});
    gfx::Path path;
    path.moveTo({100, 150});
    path.lineTo({200, 150});
    line->setPath(path);
    line->setFillColor(gfx::Color::clear());
    line->setStrokeColor(redColor);
    line->setLineWidth(10);
    // Stroke ends are fractions of the path's length. The line runs from x = 100 to 200, so 0.5
    // stops it at 150: 120 is painted and 180 is not. The later change to 0.5 and 1.0 swaps the
    // halves.
    line->setStrokeEnd(0.5);
    window->layer()->addSublayer(line);

    auto image = frame();
    EXPECT_TRUE(pixelNear(*image, 50, 50, green));
    EXPECT_TRUE(pixelNear(*image, 20, 50, blue));
    EXPECT_TRUE(pixelNear(*image, 50, 79.5, blue));
    EXPECT_TRUE(pixelNear(*image, 10, 50, transparent));
    EXPECT_TRUE(pixelNear(*image, 120, 150, red));
    EXPECT_TRUE(pixelNear(*image, 180, 150, transparent));

    line->setStrokeStart(0.5);
    line->setStrokeEnd(1.0);
    image = frame();
    EXPECT_TRUE(pixelNear(*image, 120, 150, transparent));
    EXPECT_TRUE(pixelNear(*image, 180, 150, red));
}

TEST_F(Rendering, SublayerAtIndexZeroDrawsUnderEverySubview) {
    auto host = square({0, 0, 200, 200}, gfx::Color::clear());
    window->addSubview(host);
    host->addSubview(square({0, 0, 50, 50}, blueColor));
    host->addSubview(square({100, 0, 50, 50}, greenColor));
    auto background = ui::make<ui::Layer>();
    background->setFrame({0, 0, 200, 200});
    background->setBackgroundColor(redColor);
    // Subviews' layers share this list with plain layers, so index 0 puts the background beneath
    // both squares although it is added after them.
    host->layer()->insertSublayer(background, 0);
    auto image = frame();
    EXPECT_TRUE(pixelNear(*image, 25, 25, blue));
    EXPECT_TRUE(pixelNear(*image, 125, 25, green));
    EXPECT_TRUE(pixelNear(*image, 75, 75, red));

    // Added afterwards, a layer goes on top.
    auto overlay = ui::make<ui::Layer>();
    overlay->setFrame({0, 0, 30, 30});
    overlay->setBackgroundColor(gfx::Color::white());
    host->layer()->addSublayer(overlay);
    EXPECT_TRUE(pixelNear(*frame(), 10, 10, white));
}

namespace {

// Counts its draws and fills an ellipse that touches the sides of the rect, leaving the corners
// transparent. That shows the pixels came from draw() and not from a background colour.
class DrawingView : public ui::View {
public:
    int draws{0};

protected:
    void draw(gfx::Context& context, const gfx::Rect& rect) override {
        ++draws;
        context.setFillColor(gfx::Color::rgb(1, 0, 0));
        context.fillEllipse(rect);
    }
};

} // namespace

TEST_F(Rendering, CustomDrawRunsOnlyAfterSetNeedsDisplayOrAResize) {
    auto view = ui::make<DrawingView>();
    view->setFrame({0, 0, 100, 100});
    window->addSubview(view);
    auto image = frame();
    EXPECT_EQ(view->draws, 1);
    EXPECT_TRUE(pixelNear(*image, 50, 50, red));
    EXPECT_TRUE(pixelNear(*image, 3, 3, transparent));

    // Nothing has changed since the last frame, so this one must reuse the earlier drawing.
    frame();
    view->setCenter({60, 60}); // moving needs no redraw
    frame();
    EXPECT_EQ(view->draws, 1);

    view->setNeedsDisplay();
    frame();
    EXPECT_EQ(view->draws, 2);
    // The width goes from 100 to 150. The origin moves too, but a move alone was just shown not to
    // redraw.
    view->setFrame({0, 0, 150, 100});
    frame();
    EXPECT_EQ(view->draws, 3);

    // A view that does not override draw() never costs a backing image.
    auto plain = square({0, 0, 10, 10}, redColor);
    window->addSubview(plain);
    frame();
    EXPECT_EQ(plain->layer()->backingImage(), nullptr);
}

TEST_F(Rendering, FramesShowPresentationValuesWhileAnimating) {
    auto view = square({0, 0, 100, 100}, redColor);
    window->addSubview(view);
    // Alpha runs evenly from 1 to 0 over one second, so half a second in, the opaque square shows
    // at about 128 of 255.
    ui::View::animate(1.0, 0, {ui::View::AnimationCurve::Linear}, [&] { view->setAlpha(0); });
    EXPECT_TRUE(window->needsRender());
    advance(0.5);
    EXPECT_NEAR(pixelAt(*frame(), 50, 50).a, 128, 3);
    EXPECT_TRUE(window->needsRender()); // still moving
    advance(0.5);
    EXPECT_TRUE(pixelNear(*frame(), 50, 50, transparent));
    // Asked after the final frame: the window comes to rest once the end state has been rendered.
    EXPECT_FALSE(window->needsRender());
}

TEST_F(Rendering, ContentsImagePlacedByGravityAndGradients) {
    auto tile =
        gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 10, 10, std::vector<std::uint8_t>(400, 255));
    ASSERT_TRUE(tile);
    auto layer = ui::make<ui::Layer>();
    layer->setFrame({0, 0, 100, 100});
    layer->setContents(tile);
    // At one pixel to the point, the tile centred in 100 points covers 45 to 55, and at the top
    // left 0 to 10. Resize stretches it over the whole layer, which is why (90, 90) turns white.
    layer->setContentsGravity(ui::ContentsGravity::Center);
    window->layer()->addSublayer(layer);
    auto image = frame();
    EXPECT_TRUE(pixelNear(*image, 50, 50, white));
    EXPECT_TRUE(pixelNear(*image, 20, 20, transparent));
    layer->setContentsGravity(ui::ContentsGravity::TopLeft);
    image = frame();
    EXPECT_TRUE(pixelNear(*image, 5, 5, white));
    EXPECT_TRUE(pixelNear(*image, 50, 50, transparent));
    layer->setContentsGravity(ui::ContentsGravity::Resize);
    EXPECT_TRUE(pixelNear(*frame(), 90, 90, white));

    auto gradient = ui::make<ui::GradientLayer>();
    gradient->setFrame({100, 0, 100, 200});
    // No direction is set: the colours run from top to bottom, evenly mixed at half height.
    gradient->setColors({redColor, blueColor});
    window->layer()->addSublayer(gradient);
    image = frame();
    EXPECT_TRUE(pixelNear(*image, 150, 0.5, red, 10));
    EXPECT_TRUE(pixelNear(*image, 150, 199.5, blue, 10));
    EXPECT_TRUE(pixelNear(*image, 150, 100, {128, 0, 127, 255}, 10));
}

TEST_F(Rendering, SnapshotOfASubtreeIgnoresItsPosition) {
    auto card = square({120, 120, 40, 20}, redColor);
    card->addSubview(square({20, 0, 20, 20}, blueColor));
    window->addSubview(card);
    auto image = card->snapshot();
    ASSERT_TRUE(image);
    // The card's 40 by 20 points at scale 2. Samples count from the card's own corner, so the blue
    // subview starts at x = 20.
    EXPECT_EQ(image->pixelWidth(), 80);
    EXPECT_EQ(image->pixelHeight(), 40);
    EXPECT_TRUE(pixelNear(*image, 10, 10, red));
    EXPECT_TRUE(pixelNear(*image, 30, 10, blue));
}

// The colour a view shows at one point, read back with straight alpha.
TEST_F(Rendering, ColorAtGivesTheShownColourOfOnePoint) {
    // The canvas sits away from the window's origin, while the probes are in the canvas's own
    // coordinates.
    auto canvas = ui::make<ui::View>(gfx::Rect{20, 20, 100, 100});
    window->addSubview(canvas);
    canvas->addSubview(square({0, 0, 50, 100}, redColor));
    canvas->addSubview(square({50, 0, 50, 40}, gfx::Color::rgb(0, 0, 1, 0.5)));
    // A group at alpha 0.4: its opaque subview shows at 0.4.
    auto faded = ui::make<ui::View>(gfx::Rect{50, 40, 50, 20});
    faded->setAlpha(0.4);
    faded->addSubview(square({0, 0, 50, 20}, greenColor));
    canvas->addSubview(faded);
    // A 20-point square turned 45° about its centre (75, 80): a diamond reaching 14.1 points out.
    auto turned = square({65, 70, 20, 20}, blueColor);
    turned->setTransform(gfx::AffineTransform::rotation(std::numbers::pi / 4));
    canvas->addSubview(turned);
    auto hidden = square({0, 0, 20, 20}, gfx::Color::white());
    hidden->setHidden(true);
    canvas->addSubview(hidden);

    struct Probe {
        gfx::Point point;
        // No value means the point lies outside the view; all zeros means it is inside but nothing
        // is painted there.
        std::optional<gfx::Color::Components> want;
    };
    // The right and bottom edges are exclusive, so 100 is already outside. For the diamond, (75,
    // 67) is 13 above the centre, within 14.1, while (66, 71) is 9 off on both axes, and 18 in
    // total is too far.
    const Probe probes[] = {
        {{10, 10}, gfx::Color::Components{1, 0, 0, 1}},   // the hidden square is left out
        {{25, 60}, gfx::Color::Components{1, 0, 0, 1}},   // opaque
        {{75, 20}, gfx::Color::Components{0, 0, 1, 0.5}}, // half-transparent colour
        {{75, 50}, gfx::Color::Components{0, 1, 0, 0.4}}, // half-transparent group
        {{75, 67}, gfx::Color::Components{0, 0, 1, 1}},   // inside the diamond, above the square it was
        {{66, 71}, gfx::Color::Components{0, 0, 0, 0}},   // the square's corner, outside the diamond
        {{100, 50}, std::nullopt},                        // the right edge is outside
        {{-0.5, 10}, std::nullopt},
        {{10, 100}, std::nullopt},
    };
    // One step of an 8-bit channel plus slack for floating-point rounding. An alpha of 0.5 held as
    // 128 reads back as 0.50196.
    constexpr double tolerance = 1.0 / 255 + 1e-9;
    for (const auto& probe : probes) {
        SCOPED_TRACE(testing::Message() << probe.point.x << ", " << probe.point.y);
        // No frame is rendered beforehand; the colour has to come from the tree as just built.
        const auto color = ui::colorAt(*canvas, probe.point);
        // Stops the test on a mismatch, so the comparisons below never read a missing value.
        ASSERT_EQ(color.has_value(), probe.want.has_value());
        if (!color)
            continue;
        const auto got = color->components();
        EXPECT_NEAR(got.alpha, probe.want->alpha, tolerance);
        // A fully transparent point has no meaningful straight colour, so only its alpha is
        // compared.
        if (probe.want->alpha == 0)
            continue;
        EXPECT_NEAR(got.red, probe.want->red, tolerance);
        EXPECT_NEAR(got.green, probe.want->green, tolerance);
        EXPECT_NEAR(got.blue, probe.want->blue, tolerance);
    }
}
