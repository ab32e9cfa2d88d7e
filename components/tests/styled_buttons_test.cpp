/*
 * Checks the gradient, corner-radius and border components by reading their layers and by sampling
 * pixels of rendered snapshots. Tests set properties, run the host's turns so that layout and
 * colours reach the layers, then take a snapshot and compare pixels within a tolerance. The corner
 * and border tests run one table of cases over several classes, with std::function members
 * standing in for setters that the classes don't share through ui::View.
 */
#include <testkit/Pixels.h>

#include <components/BorderButton.h>
#include <components/CornerRadiusButton.h>
#include <components/CornerRadiusView.h>
#include <components/GradientColorButton.h>

#include <host/HeadlessHost.h>

#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

using testkit::near;
using testkit::Pixel;
using testkit::pixelAt;

namespace {

class StyledButtonsTest : public ::testing::Test {
protected:
    // Places `view` in the window at (10, 10, 100, 100) with an opaque red subview covering it.
    void placeWithRedFill(const std::shared_ptr<ui::View>& view) {
        // The fill covers the view exactly, so whether its square corners show tells if the view
        // clips its subviews. A view's own rounded background would not show that.
        view->setFrame({10, 10, 100, 100});
        auto fill = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
        fill->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
        fill->setUserInteractionEnabled(false);
        view->addSubview(fill);
        host.window().addSubview(view);
        host.runTurns();
    }

    host::HeadlessHost host{{200, 200}, 2};
};

const gfx::Color red = gfx::Color::rgb(1, 0, 0);
const gfx::Color blue = gfx::Color::rgb(0, 0, 1);

} // namespace

TEST_F(StyledButtonsTest, GradientShowsTheStartColourAtTheTopFadingToTheEnd) {
    auto button = ui::make<GradientColorButton>();
    // No colours until a gradient property is set or the traits change (entering a window does).
    EXPECT_TRUE(button->gradientLayer()->colors().empty());
    // The first sublayer is drawn behind its siblings, which keeps the gradient under the button's
    // content.
    EXPECT_EQ(button->layer()->sublayers().front(), button->gradientLayer());
    host.window().addSubview(button);
    button->setFrame({0, 0, 100, 100});

    // No end colour is set, so the gradient runs from red to transparent.
    button->setStartColor(red);
    host.runTurns();
    EXPECT_EQ(button->gradientLayer()->frame(), button->bounds());
    EXPECT_EQ(button->gradientLayer()->locations(), (std::vector<double>{0, 1}));
    auto shot = button->snapshot(1);
    ASSERT_TRUE(shot);
    // At scale 1, y 0.5 falls in the first pixel row and 99.5 in the last. Sampling inside a pixel
    // is a little off the pure end colour, hence the tolerance of 12.
    EXPECT_TRUE(near(pixelAt(*shot, 50, 0.5), {255, 0, 0, 255}, 12));
    EXPECT_LT(pixelAt(*shot, 50, 99.5).a, 12);
    // Halfway down alpha should be near 127; the wide band from 100 to 155 leaves room for
    // rounding.
    const int middle = pixelAt(*shot, 50, 50).a;
    EXPECT_GT(middle, 100);
    EXPECT_LT(middle, 155);
}

// The points are fractions of the bounds: (0, 0.5) to (1, 0.5) runs from the left edge to the
// right at mid-height, in place of the top-to-bottom run. The samples sit half a point inside
// either edge.
TEST_F(StyledButtonsTest, GradientPointsChooseTheDirection) {
    auto button = ui::make<GradientColorButton>();
    host.window().addSubview(button);
    button->setFrame({0, 0, 100, 100});
    button->setStartColor(red);
    button->setEndColor(blue);
    button->setStartPoint({0, 0.5});
    button->setEndPoint({1, 0.5});
    host.runTurns();
    auto shot = button->snapshot(1);
    EXPECT_TRUE(near(pixelAt(*shot, 0.5, 50), {255, 0, 0, 255}, 12));
    EXPECT_TRUE(near(pixelAt(*shot, 99.5, 50), {0, 0, 255, 255}, 12));
}

// The layer holds resolved colours, not dynamic ones, so a change of appearance has to resolve
// them again. The first colour given to dynamic() is the light one, the second the dark one.
TEST_F(StyledButtonsTest, GradientReResolvesDynamicColoursOnAppearanceChange) {
    auto button = ui::make<GradientColorButton>();
    host.window().addSubview(button);
    button->setFrame({0, 0, 100, 100});
    button->setStartColor(gfx::Color::dynamic(red, blue));
    host.runTurns();
    EXPECT_EQ(button->gradientLayer()->colors().front(), red);

    host.window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    // The new style reaches the button during the run loop's turns, so the colours are read only
    // after them.
    host.runTurns();
    EXPECT_EQ(button->gradientLayer()->colors().front(), blue);
    EXPECT_TRUE(near(pixelAt(*button->snapshot(1), 50, 0.5), {0, 0, 255, 255}, 12));

    // Going back to light shows that the button kept the dynamic colour itself: had it stored the
    // resolved blue, red could not return.
    host.window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    host.runTurns();
    EXPECT_EQ(button->gradientLayer()->colors().front(), red);
}

// Later subviews are drawn over earlier ones, so the image view must be last to stay visible above
// the gradient and the title. One opaque black pixel is enough to make the button have an image.
TEST_F(StyledButtonsTest, GradientKeepsTheImageInFront) {
    auto button = ui::make<GradientColorButton>();
    button->setFrame({0, 0, 100, 40});
    button->setTitle("Go", ui::ControlState::Normal);
    button->setImage(
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 1, std::vector<std::uint8_t>{0, 0, 0, 255}),
        ui::ControlState::Normal);
    host.window().addSubview(button);
    host.runTurns();
    EXPECT_EQ(button->subviews().back(), button->imageView());
}

TEST_F(StyledButtonsTest, CornerRadiusClipsButtonsButNotTheView) {
    struct Case {
        const char* name;
        std::shared_ptr<ui::View> view;
        // Needed because `view` is only a ui::View here, and the radius is set through the
        // concrete class.
        std::function<void(double)> setRadius;
        bool clips;
    };
    auto view = ui::make<CornerRadiusView>();
    auto plain = ui::make<CornerRadiusButton>();
    auto border = ui::make<BorderButton>();
    auto gradient = ui::make<GradientColorButton>();
    // The lambdas capture the local pointers by reference, so the table must not outlive them.
    const Case cases[] = {
        {"CornerRadiusView", view, [&](double r) { view->setCornerRadius(r); }, false},
        {"CornerRadiusButton", plain, [&](double r) { plain->setCornerRadius(r); }, true},
        {"BorderButton", border, [&](double r) { border->setCornerRadius(r); }, true},
        {"GradientColorButton", gradient, [&](double r) { gradient->setCornerRadius(r); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placeWithRedFill(c.view);
        // The radius is set after the view is in the window and has been laid out, so the setter
        // alone has to bring the layer and the clipping up to date.
        c.setRadius(20);
        EXPECT_DOUBLE_EQ(c.view->layer()->cornerRadius(), 20);
        EXPECT_EQ(c.view->clipsToBounds(), c.clips);
        host.runTurns();
        auto shot = host.snapshot();
        // The very corner lies outside the rounding; the centre is always covered.
        EXPECT_TRUE(near(pixelAt(*shot, 60, 60), {255, 0, 0, 255}));
        // The sample is at (0.5, 0.5) in the view. The arc's centre is at (20, 20), so the
        // distance is 19.5 * 1.414, about 27.6, well beyond the radius of 20.
        const Pixel corner = pixelAt(*shot, 10.5, 10.5);
        // Red here means the fill spilled over the rounding. Green is checked too, since a light
        // background would also have a high red component.
        EXPECT_EQ(corner.r > 200 && corner.g < 50, !c.clips);
        // The cases share one window and one frame, so a view left behind could show through the
        // next one's clipped corner.
        c.view->removeFromSuperview();
    }
    EXPECT_DOUBLE_EQ(view->cornerRadius(), 20);
    EXPECT_DOUBLE_EQ(plain->cornerRadius(), 20);
    EXPECT_DOUBLE_EQ(gradient->cornerRadius(), 20);
}

TEST_F(StyledButtonsTest, BorderPropertiesForwardToTheLayer) {
    auto view = ui::make<CornerRadiusView>();
    auto button = ui::make<BorderButton>();
    struct Case {
        const char* name;
        std::function<void(double)> setWidth;
        std::function<void(std::optional<gfx::Color>)> setColor;
        std::function<std::optional<gfx::Color>()> color;
        // A reference to the layer owned by the view, valid because both views outlive the table.
        ui::Layer& layer;
    };
    const Case cases[] = {
        {"CornerRadiusView", [&](double w) { view->setBorderWidth(w); },
         [&](std::optional<gfx::Color> c) { view->setBorderColor(c); }, [&] { return view->borderColor(); },
         *view->layer()},
        {"BorderButton", [&](double w) { button->setBorderWidth(w); },
         [&](std::optional<gfx::Color> c) { button->setBorderColor(c); },
         [&] { return button->borderColor(); }, *button->layer()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setWidth(2.5);
        EXPECT_DOUBLE_EQ(c.layer.borderWidth(), 2.5);
        // Setting blue first makes the clearing below visible, as the layer then has a colour to
        // lose.
        c.setColor(blue);
        EXPECT_EQ(c.layer.borderColor(), blue);
        EXPECT_EQ(c.color(), blue);
        // The layer's colour isn't optional, so no colour becomes one with alpha 0 there, while
        // the component's getter still reports nullopt.
        c.setColor(std::nullopt);
        EXPECT_EQ(c.layer.borderColor().alpha(), 0);
        EXPECT_EQ(c.color(), std::nullopt);
        // A dynamic colour reaches the layer resolved for the view's appearance.
        c.setColor(gfx::Color::dynamic(red, blue));
        // Neither view is in a window, yet the colour is resolved, to its light variant.
        EXPECT_EQ(c.layer.borderColor(), red);
    }
    EXPECT_DOUBLE_EQ(view->borderWidth(), 2.5);
    EXPECT_DOUBLE_EQ(button->borderWidth(), 2.5);
}
