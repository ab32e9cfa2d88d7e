#include <foundation/CircleView.h>
#include <foundation/ColorPickerIndicator.h>
#include <foundation/ColorUtilities.h>
#include <foundation/GradientView.h>
#include <foundation/Grid3X3.h>

#include <testkit/ScreenTest.h>

#include <ui/GradientLayer.h>
#include <ui/ShapeLayer.h>
#include <ui/Window.h>

#include <gfx/Image.h>

#include <cmath>
#include <numbers>

namespace foundation {

namespace {

class DrawnViewsTest : public testkit::ScreenTest {
protected:
    template <class T> std::shared_ptr<T> add(gfx::Rect frame) {
        auto view = ui::make<T>(frame);
        window().addSubview(view);
        runTurns();
        return view;
    }
    // A point at `radius` from `center`, `degrees` clockwise from 12 o'clock.
    static gfx::Point polar(gfx::Point center, double radius, double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return {center.x + radius * std::sin(a), center.y - radius * std::cos(a)};
    }
};

// The white drawn in one row of device pixels, summed in pixels (premultiplied red / 255).
double whiteInRow(const gfx::Image& image, int row, int fromColumn, int toColumn) {
    auto pixels = image.drawable();
    double sum = 0;
    for (int x = fromColumn; x <= toColumn; ++x)
        sum += pixels->row(row)[4 * x + 2] / 255.0;
    return sum;
}

double whiteInColumn(const gfx::Image& image, int column, int fromRow, int toRow) {
    auto pixels = image.drawable();
    double sum = 0;
    for (int y = fromRow; y <= toRow; ++y)
        sum += pixels->row(y)[4 * column + 2] / 255.0;
    return sum;
}

} // namespace

TEST_F(DrawnViewsTest, ColorPickerIndicatorColoursOnlyTheRingAroundAnOpenCentre) {
    auto loupe = add<ColorPickerIndicator>({100, 100, 60, 60});
    EXPECT_FALSE(loupe->isUserInteractionEnabled());
    loupe->setColor(gfx::Color::rgb(1, 0, 0));
    auto picture = loupe->snapshot(3);
    const gfx::Point c{30, 30};
    for (double degrees : {0.0, 45.0, 100.0, 200.0, 300.0})
        for (double radius : {18.0, 23.0, 28.0})
            EXPECT_TRUE(
                pixelNear(*picture, polar(c, radius, degrees).x, polar(c, radius, degrees).y, testkit::red))
                << radius << " at " << degrees;
    // Inside the inner circle, outside the outer one and the centre itself: nothing drawn.
    for (double radius : {8.0, 14.0})
        EXPECT_TRUE(
            pixelNear(*picture, polar(c, radius, 45).x, polar(c, radius, 45).y, testkit::transparent));
    EXPECT_TRUE(pixelNear(*picture, 1, 1, testkit::transparent));
    EXPECT_TRUE(pixelNear(*picture, 30.1, 30.1, testkit::transparent)) << "the centre stays visible";
    // The white cross arms, 1 to 4 points from the centre.
    for (gfx::Point arm :
         {gfx::Point{32.5, 30}, gfx::Point{27.5, 30}, gfx::Point{30, 32.5}, gfx::Point{30, 27.5}})
        EXPECT_TRUE(pixelNear(*picture, arm.x, arm.y, testkit::white, 40)) << arm.x << ", " << arm.y;

    // Without a colour only the grey outlines remain.
    loupe->setColor(std::nullopt);
    picture = loupe->snapshot(3);
    EXPECT_TRUE(pixelNear(*picture, polar(c, 23, 45).x, polar(c, 23, 45).y, testkit::transparent));
    const testkit::Pixel grey{153, 153, 153, 255};
    EXPECT_TRUE(pixelNear(*picture, 30, 0.1, grey, 90)) << "outer outline at the top";
    EXPECT_TRUE(pixelNear(*picture, 30, 14.1, grey, 90)) << "inner outline at the top";
}

TEST_F(DrawnViewsTest, CircleViewDrawsTheArcFromTwelveClockwise) {
    auto circle = add<CircleView>({20, 20, 100, 100});
    EXPECT_EQ(circle->lineWidth(), 4);
    circle->setProgress(0.25);
    circle->setNeedsDisplay();
    auto picture = circle->snapshot(3);
    const gfx::Point c{50, 50};
    // On the arc (radius 48) from 12 to 3 o'clock: white; the rest of the ring is clear.
    for (double degrees : {5.0, 30.0, 45.0, 60.0, 85.0}) {
        const gfx::Point p = polar(c, 48, degrees);
        EXPECT_TRUE(pixelNear(*picture, p.x, p.y, testkit::white)) << degrees;
    }
    for (double degrees : {110.0, 180.0, 270.0, 340.0}) {
        const gfx::Point p = polar(c, 48, degrees);
        EXPECT_TRUE(pixelNear(*picture, p.x, p.y, testkit::transparent)) << degrees;
    }
    // The ring is 4 points wide about radius 48: nothing at 44 or inside.
    EXPECT_TRUE(pixelNear(*picture, polar(c, 44.5, 45).x, polar(c, 44.5, 45).y, testkit::transparent));

    circle->setProgress(1);
    circle->setNeedsDisplay();
    picture = circle->snapshot(3);
    for (double degrees = 0; degrees < 360; degrees += 30) {
        const gfx::Point p = polar(c, 48, degrees);
        EXPECT_TRUE(pixelNear(*picture, p.x, p.y, testkit::white)) << degrees;
    }
}

TEST_F(DrawnViewsTest, Grid3X3DrawsOneDevicePixelLinesAtTheThirds) {
    auto grid = add<Grid3X3>({0, 100, 90, 60});
    EXPECT_DOUBLE_EQ(grid->gridLayer()->lineWidth(), 1.0 / 3);
    auto picture = grid->snapshot(3);
    ASSERT_EQ(picture->drawable()->pixelWidth(), 270);
    // Across a row away from the horizontal lines: one pixel's worth of white at x = 30 and at x = 60
    // (device pixel 90 and 180), none in between.
    const int row = 3 * 10;
    EXPECT_NEAR(whiteInRow(*picture, row, 84, 96), 1.0, 0.15);
    EXPECT_NEAR(whiteInRow(*picture, row, 174, 186), 1.0, 0.15);
    EXPECT_NEAR(whiteInRow(*picture, row, 100, 170), 0.0, 0.01);
    // Down a column away from the vertical lines: lines at y = 20 and y = 40.
    const int column = 3 * 15;
    EXPECT_NEAR(whiteInColumn(*picture, column, 54, 66), 1.0, 0.15);
    EXPECT_NEAR(whiteInColumn(*picture, column, 114, 126), 1.0, 0.15);
    EXPECT_NEAR(whiteInColumn(*picture, column, 70, 110), 0.0, 0.01);
}

TEST_F(DrawnViewsTest, GradientViewFadesFromClearToSeventyPercentBlack) {
    auto shade = add<GradientView>({0, 0, 80, 200});
    auto child = ui::make<ui::View>(gfx::Rect{0, 0, 10, 10});
    shade->addSubview(child);
    EXPECT_EQ(shade->layer()->sublayers().front(), shade->gradientLayer()) << "below the subviews";
    runTurns();
    EXPECT_EQ(shade->gradientLayer()->frame(), shade->bounds());
    auto picture = shade->snapshot(3);
    EXPECT_TRUE(pixelNear(*picture, 40, 0.1, testkit::transparent, 3));
    EXPECT_TRUE(pixelNear(*picture, 40, 199.9, testkit::Pixel{0, 0, 0, 178}, 3));
    EXPECT_TRUE(pixelNear(*picture, 40, 100, testkit::Pixel{0, 0, 0, 89}, 4));
}

} // namespace foundation
