#include <ai/DrawingBoard.h>
#include <ai/DrawingBoardDelegate.h>
#include <ai/DrawingBoardMagnifyView.h>
#include <ai/MagnifyView.h>

#include <cutout/EraserUtil.h>

#include <foundation/ColorUtilities.h>

#include "support/SnapshotFile.h"

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/GestureRecognizer.h>
#include <ui/GestureRecognizerDelegate.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/TapGestureRecognizer.h>
#include <ui/Window.h>

#include <core/Logger.h>

#include <gfx/AffineTransform.h>
#include <gfx/Image.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ai {

namespace {

using testkit::Pixel;

// Keeps every mask it is handed.
class RecordingDelegate : public DrawingBoardDelegate {
public:
    void didFinishDrawing(std::shared_ptr<gfx::Image> mask) override { masks.push_back(std::move(mask)); }
    std::vector<std::shared_ptr<gfx::Image>> masks;
};

constexpr Pixel kTopLeft{255, 0, 0, 255};
constexpr Pixel kTopRight{0, 255, 0, 255};
constexpr Pixel kBottomLeft{0, 0, 255, 255};
constexpr Pixel kBottomRight{255, 255, 0, 255};

// An opaque photo in four coloured quadrants, at `scale` pixels per point.
std::shared_ptr<gfx::Image> quadrantPhoto(int width, int height, double scale = 1) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel& c = y < height / 2 ? (x < width / 2 ? kTopLeft : kTopRight)
                                            : (x < width / 2 ? kBottomLeft : kBottomRight);
            std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(c.r);
            p[1] = std::uint8_t(c.g);
            p[2] = std::uint8_t(c.b);
            p[3] = 255;
        }
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(rgba), true);
    return scale == 1 ? image : image->withScale(scale, gfx::Image::Orientation::Up);
}

// The trace ("#FD436B" at 0.6) over a photo colour.
Pixel traced(Pixel photo) {
    return Pixel{(253 * 6 + photo.r * 4 + 5) / 10, (67 * 6 + photo.g * 4 + 5) / 10,
                 (107 * 6 + photo.b * 4 + 5) / 10, 255};
}

bool allClear(cutout::EraserUtil& bitmap) {
    auto bytes = bitmap.bitmapData();
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// How many rows of column `x` of `mask` the band covers: the alpha summed (soft edges count in part).
double bandHeight(const gfx::Image& mask, int x) {
    double rows = 0;
    for (int y = 0; y < mask.pixelHeight(); ++y)
        rows += testkit::pixelAt(mask, x, y).a / 255.0;
    return rows;
}

// A 390 × 600 board 100 points down a phone-sized window, showing an 800 × 600 photo: fitted at
// 374 × 280.5 points (2.139 photo pixels a point), centred at (195, 400) in the window.
class DrawingBoardTest : public testkit::ScreenTest {
protected:
    DrawingBoardTest() {
        board = ui::make<DrawingBoard>(gfx::Rect{0, 100, 390, 600});
        window().addSubview(board);
        board->setDelegate(delegate);
        show(quadrantPhoto(800, 600));
    }

    void show(std::shared_ptr<gfx::Image> photo) {
        board->setImage(photo);
        board->imageView()->setImage(photo);
        board->layoutImage();
        runTurns();
    }

    // A window point over container point `p` at the board's zoom and move.
    gfx::Point windowPoint(gfx::Point p) const { return board->containerView()->convert(p, nullptr); }

    // One finger down at `from`, moved (beyond the pan's threshold) to `to` and held there.
    std::int64_t press(gfx::Point from, gfx::Point to) {
        const std::int64_t id = ++lastTouch;
        host().sendTouches({{id, ui::Touch::Phase::Began, from}});
        for (int i = 1; i <= 4; ++i) {
            advance(0.02);
            host().sendTouches({{id, ui::Touch::Phase::Moved, from + (to - from) * (i / 4.0)}});
        }
        return id;
    }
    void lift(std::int64_t id, gfx::Point at) { host().sendTouches({{id, ui::Touch::Phase::Ended, at}}); }

    gfx::Rect indicatorInWindow() const {
        const auto& indicator = *board->touchIndicatorView();
        return indicator.convert(indicator.bounds(), nullptr);
    }

    std::shared_ptr<DrawingBoard> board;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::int64_t lastTouch{1000};
    // The fitted photo's middle row and its vertical quadrant border, in window points at zoom 1.
    static constexpr double middleY = 400;
};

TEST_F(DrawingBoardTest, FitsThePhotoAndAppliesTheZoomThenTheMove) {
    board->setFrame({0, 100, 390, 600});
    show(quadrantPhoto(400, 300, 0.1)); // 4000 × 3000 points
    const auto& container = *board->containerView();
    EXPECT_EQ(container.bounds(), (gfx::Rect{0, 0, 374, 280.5}));
    EXPECT_EQ(container.center(), (gfx::Point{195, 300}));
    EXPECT_EQ(board->imageView()->frame(), container.bounds());

    board->setScale(2);
    board->setOffset({30, -12});
    board->layoutImage();
    EXPECT_EQ(container.transform(),
              gfx::AffineTransform::scale(2, 2).concatenating(gfx::AffineTransform::translation(30, -12)));
    // The zoom applies about the centre and the move in board points.
    EXPECT_EQ(container.convert(gfx::Point{187, 140.25}, board.get()), (gfx::Point{225, 288}));

    // Without a photo size the container keeps its size and is still centred.
    board->imageView()->setImage(nullptr);
    board->setFrame({0, 100, 300, 500});
    board->layoutImage();
    EXPECT_EQ(container.bounds(), (gfx::Rect{0, 0, 374, 280.5}));
    EXPECT_EQ(container.center(), (gfx::Point{150, 250}));
}

TEST_F(DrawingBoardTest, PinchMoveAndDoubleTapSetTheZoomAndTheOffset) {
    const gfx::Point centre{195, 400};

    // The zoom follows the fingers without bounds while they are down.
    const std::int64_t a = ++lastTouch, b = ++lastTouch;
    host().sendTouches({{a, ui::Touch::Phase::Began, {145, 400}}, {b, ui::Touch::Phase::Began, {245, 400}}});
    for (double spread : {45.0, 35.0, 20.0}) {
        advance(0.02);
        host().sendTouches({{a, ui::Touch::Phase::Moved, {195 - spread, 400}},
                            {b, ui::Touch::Phase::Moved, {195 + spread, 400}}});
    }
    EXPECT_NEAR(board->scale(), 0.4, 1e-9);
    EXPECT_NEAR(board->containerView()->transform().a, 0.4, 1e-9);
    host().sendTouches({{a, ui::Touch::Phase::Ended, {175, 400}}, {b, ui::Touch::Phase::Ended, {215, 400}}});
    EXPECT_EQ(board->scale(), 1);

    // A two-finger move adds to the offset, beyond the photo's edges if need be.
    host().twoFingerDrag(centre, centre + gfx::Point{150, 100});
    host().twoFingerDrag(centre, centre + gfx::Point{150, 100});
    EXPECT_NEAR(board->offset().x, 300, 1e-6);
    EXPECT_NEAR(board->offset().y, 200, 1e-6);
    EXPECT_NEAR(board->containerView()->transform().tx, 300, 1e-6);

    // Released below the minimum: back to 1 and to the centre.
    pinch(centre, 0.5);
    EXPECT_EQ(board->scale(), 1);
    EXPECT_EQ(board->offset(), (gfx::Point{0, 0}));

    // Released above the maximum: stops there and keeps the offset.
    host().twoFingerDrag(centre, centre + gfx::Point{40, 0});
    pinch(centre, 3);
    EXPECT_NEAR(board->scale(), 3, 1e-9);
    pinch(centre, 4);
    EXPECT_EQ(board->scale(), 10);
    EXPECT_NEAR(board->offset().x, 40, 1e-6);
    runTurns();
    EXPECT_EQ(board->containerView()->transform().a, 10);

    // None of this painted.
    EXPECT_TRUE(delegate->masks.empty());
    EXPECT_EQ(board->eraserUtil(), nullptr);

    tap(centre, 2);
    runTurns();
    EXPECT_EQ(board->scale(), 1);
    EXPECT_EQ(board->offset(), (gfx::Point{0, 0}));
    EXPECT_TRUE(board->containerView()->transform().isIdentity());
    EXPECT_TRUE(board->touchIndicatorView()->transform().isIdentity());
}

TEST_F(DrawingBoardTest, DrawingAloneDoesNotRecogniseWithTheOtherGestures) {
    ui::GestureRecognizer* pinch = nullptr;
    ui::GestureRecognizer* move = nullptr;
    ui::GestureRecognizer* doubleTap = nullptr;
    for (const auto& recognizer : board->gestureRecognizers()) {
        if (dynamic_cast<ui::PinchGestureRecognizer*>(recognizer.get()))
            pinch = recognizer.get();
        else if (dynamic_cast<ui::TapGestureRecognizer*>(recognizer.get()))
            doubleTap = recognizer.get();
        else if (recognizer != board->pan())
            move = recognizer.get();
    }
    ASSERT_TRUE(pinch && move && doubleTap);
    EXPECT_EQ(board->gestureRecognizers().size(), 4u);
    EXPECT_EQ(board->pan()->maximumNumberOfTouches(), 1);
    EXPECT_EQ(static_cast<ui::PanGestureRecognizer*>(move)->minimumNumberOfTouches(), 2);
    EXPECT_EQ(static_cast<ui::TapGestureRecognizer*>(doubleTap)->numberOfTapsRequired(), 2);

    ui::GestureRecognizerDelegate& answers = *board;
    ui::GestureRecognizer& draw = *board->pan();
    for (auto* one : {pinch, move, doubleTap}) {
        EXPECT_FALSE(answers.gestureRecognizerShouldRecognizeSimultaneously(*one, draw));
        for (auto* other : {pinch, move, doubleTap}) {
            if (other != one) {
                EXPECT_TRUE(answers.gestureRecognizerShouldRecognizeSimultaneously(*one, *other));
            }
        }
    }
    // The drawing recogniser asks no one: only the others' answers count.
    EXPECT_TRUE(draw.delegate().expired());
}

TEST_F(DrawingBoardTest, TheIndicatorKeepsTheBrushSizeOnScreenAtAnyZoom) {
    for (double zoom : {1.0, 2.0}) {
        if (zoom != 1)
            pinch({195, 400}, zoom);
        ASSERT_NEAR(board->scale(), zoom, 1e-9);
        const gfx::Point at{120, 330};
        const std::int64_t id = press(at - gfx::Point{30, 0}, at);
        EXPECT_FALSE(board->touchIndicatorView()->isHidden());
        EXPECT_NEAR(indicatorInWindow().width(), 21, 1e-6) << zoom;
        EXPECT_NEAR(indicatorInWindow().midX(), at.x, 1e-6);
        EXPECT_NEAR(indicatorInWindow().midY(), at.y, 1e-6);
        lift(id, at);
        EXPECT_TRUE(board->touchIndicatorView()->isHidden());
    }

    board->updateStrokeSize(30);
    EXPECT_EQ(board->strokeSize(), 30);
    EXPECT_FALSE(board->touchIndicatorView()->isHidden());
    EXPECT_NEAR(indicatorInWindow().width(), 30, 1e-6);
    EXPECT_NEAR(indicatorInWindow().midX(), 195, 1e-6);
    EXPECT_NEAR(indicatorInWindow().midY(), 400, 1e-6);
    EXPECT_EQ(board->touchIndicatorView()->layer()->cornerRadius(), 15);
}

TEST_F(DrawingBoardTest, EachStrokeReportsAPhotoSizedMaskOfWhereTheBrushWent) {
    // Zoom 1: a horizontal stroke across the middle.
    drag({60, middleY}, {330, middleY});
    ASSERT_EQ(delegate->masks.size(), 1u);
    auto mask = delegate->masks[0];
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->pixelWidth(), 800);
    EXPECT_EQ(mask->pixelHeight(), 600);
    EXPECT_EQ(mask->scale(), 1);
    EXPECT_EQ(testkit::pixelAt(*mask, 400, 300).a, 255);
    EXPECT_EQ(testkit::pixelAt(*mask, 400, 300).r, 255);
    for (auto [x, y] : {std::pair{400, 100}, {400, 500}, {40, 300}, {780, 300}})
        EXPECT_EQ(testkit::pixelAt(*mask, x, y).a, 0) << x << "," << y;
    const double photoPixelsPerPoint = 800 / 374.0;
    EXPECT_NEAR(bandHeight(*mask, 400), 21 * photoPixelsPerPoint, 2);

    // The bitmap is clear again, and the trace stays on screen.
    ASSERT_TRUE(board->eraserUtil());
    EXPECT_TRUE(allClear(*board->eraserUtil()));
    ASSERT_TRUE(board->maskImageView()->image());
    EXPECT_TRUE(pixelNear({120, middleY - 2}, traced(kTopLeft), 10));

    // A stroke in the margin above the photo at the same zoom changes nothing: no report, and the
    // trace goes.
    drag({60, 150}, {330, 150});
    EXPECT_EQ(delegate->masks.size(), 1u);
    EXPECT_FALSE(board->maskImageView()->image());
    EXPECT_TRUE(allClear(*board->eraserUtil()));

    // Zoom 2: the same brush covers half as much of the photo.
    pinch({195, middleY}, 2);
    ASSERT_NEAR(board->scale(), 2, 1e-9);
    drag({60, middleY}, {330, middleY});
    ASSERT_EQ(delegate->masks.size(), 2u);
    // 374 × 2, less the fraction the fingers left.
    EXPECT_NEAR(board->eraserUtil()->pixelsWide(), 748, 1);
    EXPECT_NEAR(bandHeight(*delegate->masks[1], 400), 21 * photoPixelsPerPoint / 2, 2);
    EXPECT_TRUE(allClear(*board->eraserUtil()));

    // Back at zoom 1 the bitmap has another size, so even a blank stroke is reported.
    tap({195, middleY}, 2);
    runTurns();
    drag({60, 150}, {330, 150});
    ASSERT_EQ(delegate->masks.size(), 3u);
    EXPECT_EQ(bandHeight(*delegate->masks[2], 400), 0.0);
}

TEST_F(DrawingBoardTest, TheFirstStrokeIsAlwaysReportedAndAPhotolessOneNever) {
    // Outside the photo, but the first stroke of the board.
    drag({60, 150}, {330, 150});
    ASSERT_EQ(delegate->masks.size(), 1u);
    EXPECT_EQ(delegate->masks[0]->pixelWidth(), 800);

    // Without `image` nothing goes out, and the bitmap is cleared all the same.
    board->setImage(nullptr);
    drag({60, middleY}, {330, middleY});
    EXPECT_EQ(delegate->masks.size(), 1u);
    ASSERT_TRUE(board->eraserUtil());
    EXPECT_TRUE(allClear(*board->eraserUtil()));
    EXPECT_TRUE(board->maskImageView()->image());
}

TEST_F(DrawingBoardTest, AStrokeWhoseBitmapCannotBeMadePaintsAndReportsNothing) {
    testkit::TemporaryFolder folder;
    const auto log = folder / "log.txt";
    // 374 × 25 by 280.5 × 25 points: more pixels than an image may have.
    board->setMaximumZoomScale(30);
    board->setScale(25);
    board->layoutImage();
    ASSERT_TRUE(core::Logger::setLogFile(log));
    drag({60, middleY}, {330, middleY});
    core::Logger::closeLogFile();
    EXPECT_TRUE(delegate->masks.empty());
    EXPECT_EQ(board->eraserUtil(), nullptr);
    EXPECT_FALSE(board->maskImageView()->image());
    EXPECT_TRUE(board->touchIndicatorView()->isHidden());
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("stroke bitmap"), std::string::npos) << lines[0];

    // The board stays usable.
    board->setScale(1);
    board->layoutImage();
    drag({60, middleY}, {330, middleY});
    ASSERT_EQ(delegate->masks.size(), 1u);
    EXPECT_EQ(testkit::pixelAt(*delegate->masks[0], 400, 300).a, 255);
}

TEST_F(DrawingBoardTest, TheLoupeShowsWhatLiesUnderTheFingerInTheFarCorner) {
    // Loupe centres in the window (the board starts 100 points down).
    const gfx::Point topLeft{66, 150}, topRight{324, 150};
    struct Case {
        double zoom;
        // Loupe points from the centre to the quadrant border when the finger is 5 container points
        // left of it.
        double borderDistance;
    };
    for (const Case& c : {Case{1, 5}, Case{2, 10}}) {
        if (c.zoom != 1)
            pinch({195, middleY}, c.zoom);
        ASSERT_NEAR(board->scale(), c.zoom, 1e-9);
        // 5 container points left of the vertical border, well inside the top half.
        const gfx::Point finger = windowPoint({182, 70});
        const std::int64_t id = press(finger - gfx::Point{20, 0}, finger);
        const auto& loupe = *board->magnifyView();
        EXPECT_FALSE(loupe.isHidden());
        EXPECT_EQ(loupe.center(), (topRight - gfx::Point{0, 100}));
        EXPECT_EQ(loupe.bounds().size, (gfx::Size{100, 100}));
        EXPECT_NEAR(loupe.magnifyView()->scale(), c.zoom, 1e-9);

        auto shot = snapshot();
        // Beside the brush (20 loupe points down) the photo shows, red left of the border and green
        // right of it.
        const double below = 20;
        EXPECT_TRUE(pixelNear(*shot, topRight.x + c.borderDistance - 2, topRight.y + below, kTopLeft, 10))
            << c.zoom;
        EXPECT_TRUE(pixelNear(*shot, topRight.x + c.borderDistance + 2, topRight.y + below, kTopRight, 10))
            << c.zoom;
        // The centre shows what the board shows under the finger (trace and indicator included).
        const Pixel under = pixelAt(*shot, finger.x, finger.y);
        EXPECT_TRUE(pixelNear(*shot, topRight.x, topRight.y, under, 12)) << c.zoom;
        lift(id, finger);
        EXPECT_TRUE(loupe.isHidden());
    }

    // A finger in the right half puts the loupe at the top left.
    const std::int64_t id = press({300, 450}, {330, 450});
    EXPECT_EQ(board->magnifyView()->center(), (topLeft - gfx::Point{0, 100}));
    lift(id, {330, 450});
}

TEST_F(DrawingBoardTest, TheMaskAnimationBlinksTwiceThenClearsTheTrace) {
    drag({60, middleY}, {330, middleY});
    ASSERT_TRUE(board->maskImageView()->image());
    int completions = 0;
    board->playMaskAnimation([&] { ++completions; });
    const auto& layer = *board->maskImageView()->layer();
    ASSERT_TRUE(layer.animation("opacity"));
    const std::pair<double, double> samples[] = {{0.125, 0.65}, {0.25, 0.3}, {0.5, 1}, {0.75, 0.3}};
    double now = 0;
    for (auto [time, opacity] : samples) {
        advance(time - now);
        now = time;
        EXPECT_NEAR(layer.presentation().opacity, opacity, 1e-6) << time;
        EXPECT_EQ(completions, 0);
    }
    advance(1.0 - now);
    runTurns();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(board->maskImageView()->image());
    EXPECT_FALSE(layer.animation("opacity"));
    EXPECT_TRUE(layer.animationKeys().empty());
    advance(1);
    EXPECT_EQ(completions, 1);
}

TEST_F(DrawingBoardTest, TheSnapshotShowsTheTraceOverThePhotoAndTheLoupe) {
    // A finger in the right half, still down: the loupe shows at the top left.
    const std::int64_t id = press({60, 320}, {330, 320});
    auto shot = snapshot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(pixelNear(*shot, 160, 320, traced(kTopLeft), 10));
    EXPECT_TRUE(pixelNear(*shot, 270, 320, traced(kTopRight), 10));
    EXPECT_TRUE(pixelNear(*shot, 160, 290, kTopLeft, 10));
    EXPECT_TRUE(pixelNear(*shot, 270, 520, kBottomRight, 10));
    // The loupe's white frame, 2 points wide.
    EXPECT_TRUE(pixelNear(*shot, 17, 130, testkit::white, 10));
    EXPECT_FALSE(testkit::near(pixelAt(*shot, 66, 150), testkit::white));
    const auto file = testing::snapshotFile("drawing_board");
    EXPECT_TRUE(snapshot(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    lift(id, {330, 320});
}

TEST_F(DrawingBoardTest, TheLoupeFrameHasItsLook) {
    board->magnifyView()->layoutIfNeeded();
    const auto& frame = *board->magnifyView();
    const auto& layer = *frame.layer();
    EXPECT_EQ(frame.backgroundColor(), gfx::Color::white());
    EXPECT_EQ(layer.cornerRadius(), 4);
    EXPECT_EQ(layer.shadowColor(), gfx::Color::black());
    EXPECT_EQ(layer.shadowOffset(), (gfx::Size{0, 1}));
    EXPECT_EQ(layer.shadowRadius(), 1);
    EXPECT_EQ(layer.shadowOpacity(), 0.5);
    const auto& inner = *frame.magnifyView();
    EXPECT_EQ(inner.superview(), &frame);
    EXPECT_EQ(inner.frame(), (gfx::Rect{2, 2, 96, 96}));
    EXPECT_EQ(inner.layer()->cornerRadius(), 2);
    EXPECT_TRUE(inner.clipsToBounds());
    EXPECT_EQ(inner.backgroundColor(), foundation::ColorUtilities::background2());
    EXPECT_EQ(inner.targetView(), board->containerView());
}

} // namespace

} // namespace ai
