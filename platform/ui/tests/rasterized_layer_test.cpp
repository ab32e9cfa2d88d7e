#include "support/UiTest.h"

#include <ui/BasicAnimation.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Window.h>

#include <gfx/AffineTransform.h>
#include <gfx/Image.h>
#include <gfx/Path.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Smooth colour with noise, soft-edged: resampling it shows where it is sampled from.
std::shared_ptr<gfx::Image> picture(int width, int height, int seed) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t h = std::uint32_t(x * 7 + seed) * 73856093u ^ std::uint32_t(y + seed) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            std::uint8_t* p = px.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(std::clamp(40 + 180 * x / width + int(h >> 29) + seed * 30, 0, 255));
            p[1] = std::uint8_t(std::clamp(200 - 150 * y / height + int(h >> 29), 0, 255));
            p[2] = std::uint8_t((h >> 24) & 0x7f);
            p[3] = std::uint8_t(x < 4 || y < 4 ? 96 : 255);
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(px));
}

// A clipped canvas holding a kept layer (a turned picture and a badge), a moving picture above it and
// a second kept layer, half transparent, on top.
struct Scene {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::Layer> canvas, kept, photo, badge, mover, top;

    explicit Scene(bool rasterize) {
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 200, 200}, 2.0);
        window->layer()->setBackgroundColor(gfx::Color::grey(0.9));
        canvas = ui::make<ui::Layer>();
        canvas->setFrame({10, 10, 180, 180});
        canvas->setMasksToBounds(true);
        canvas->setBackgroundColor(gfx::Color::white());
        window->layer()->addSublayer(canvas);

        kept = ui::make<ui::Layer>();
        kept->setFrame({0, 0, 180, 180});
        kept->setShouldRasterize(rasterize);
        photo = ui::make<ui::Layer>();
        photo->setContents(picture(90, 70, 1));
        photo->setFrame({20, 30, 90, 70});
        photo->setTransform(gfx::AffineTransform::rotation(0.3));
        badge = ui::make<ui::Layer>();
        badge->setFrame({120, 110, 30, 30});
        badge->setCornerRadius(6);
        badge->setBackgroundColor(gfx::Color::rgb(0.9, 0.2, 0.1));
        kept->addSublayer(photo);
        kept->addSublayer(badge);
        canvas->addSublayer(kept);

        mover = ui::make<ui::Layer>();
        mover->setContents(picture(60, 60, 2));
        mover->setFrame({50, 50, 60, 60});
        mover->setTransform(gfx::AffineTransform::rotation(-0.2));
        canvas->addSublayer(mover);

        top = ui::make<ui::Layer>();
        top->setFrame({70, 20, 60, 90});
        top->setOpacity(0.7);
        top->setShouldRasterize(rasterize);
        auto topPhoto = ui::make<ui::Layer>();
        topPhoto->setContents(picture(50, 80, 3));
        topPhoto->setFrame({5, 5, 50, 80});
        topPhoto->setTransform(gfx::AffineTransform::rotation(0.15));
        top->addSublayer(topPhoto);
        canvas->addSublayer(top);
    }

    std::vector<std::uint8_t> frame() const {
        return {window->frameBuffer().begin(), window->frameBuffer().end()};
    }
};

int worstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Composited once more from its own picture, a layer can round a level differently from drawing
// straight into the frame.
constexpr int kTolerance = 2;

// A shadow at half opacity made at a third of the resolution and scaled up: within about an eighth of
// the shadow's strength of the full one anywhere (13 levels measured), its blur hiding the coarser pixels.
constexpr int kReducedShadowTolerance = 16;

class RasterizedLayerTest : public UiTest {};

// A white window at scale 3 with an 80-point picture in its middle, as the editor's canvas holds a layer.
std::shared_ptr<ui::Window> windowOverPicture() {
    auto window = ui::make<ui::Window>(gfx::Rect{0, 0, 160, 160}, 3.0);
    window->layer()->setBackgroundColor(gfx::Color::white());
    auto photo = ui::make<ui::Layer>();
    photo->setContents(picture(80, 80, 4));
    photo->setFrame({40, 40, 80, 80});
    window->layer()->addSublayer(photo);
    return window;
}

// A selection outline with a soft shadow over a picture, in a window at scale 3, as the editor shows
// it: the shadow's cost grows with the area around the outline.
struct OutlineScene {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ShapeLayer> outline;

    explicit OutlineScene(int step) {
        window = windowOverPicture();
        outline = ui::make<ui::ShapeLayer>();
        outline->setFillColor(gfx::Color::clear());
        outline->setStrokeColor(gfx::Color::rgb(0.2, 0.4, 0.9));
        outline->setLineWidth(2);
        outline->setShadowColor(gfx::Color::black());
        outline->setShadowRadius(2);
        outline->setShadowOffset({0, 2});
        outline->setShadowOpacity(0.5);
        window->layer()->addSublayer(outline);
        place(step);
    }

    // The outline of a square turned and grown a little with each step, as a pinch does.
    void place(int step) {
        const double half = 30 + 1.5 * step;
        const auto turn = gfx::AffineTransform::rotation(0.04 * step);
        const gfx::Point corners[] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
        gfx::Path path;
        for (int i = 0; i <= 4; ++i) {
            const gfx::Point p = turn.apply(corners[i % 4]);
            const gfx::Point at{80 + p.x, 80 + p.y};
            i == 0 ? path.moveTo(at) : path.lineTo(at);
        }
        outline->setPath(path);
    }

    std::vector<std::uint8_t> frame() const {
        return {window->frameBuffer().begin(), window->frameBuffer().end()};
    }
};

class ChangingShadowTest : public UiTest {};

} // namespace

// The kept pictures stay while something else changes and are made again after any change that shows
// in them; every frame matches a window drawing the same layers directly, and a partial frame equals a
// full one byte for byte.
TEST_F(RasterizedLayerTest, PicturesAreKeptUntilWhatTheyShowChanges) {
    Scene subject(true);
    Scene reference(false);
    subject.window->renderFrame();
    EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 2);

    struct Step {
        std::string name;
        std::function<void(Scene&)> change;
        int made;
    };
    const std::vector<Step> steps{
        {"another layer moves",
         [](Scene& s) {
             s.mover->setPosition(s.mover->position() + gfx::Point{7, 3});
         },
         0},
        {"another layer turns", [](Scene& s) { s.mover->setTransform(gfx::AffineTransform::rotation(0.4)); },
         0},
        {"a sublayer's picture changes", [](Scene& s) { s.photo->setContents(picture(90, 70, 4)); }, 1},
        {"a sublayer moves",
         [](Scene& s) {
             s.badge->setPosition(s.badge->position() + gfx::Point{-9, 4});
         },
         1},
        {"a sublayer's colour changes",
         [](Scene& s) { s.badge->setBackgroundColor(gfx::Color::rgb(0.1, 0.3, 1)); }, 1},
        {"a sublayer hides", [](Scene& s) { s.badge->setHidden(true); }, 1},
        {"the layer moves",
         [](Scene& s) {
             s.kept->setPosition(s.kept->position() + gfx::Point{3.5, -2});
         },
         1},
        {"the layer turns", [](Scene& s) { s.kept->setTransform(gfx::AffineTransform::rotation(0.05)); }, 1},
        {"its opacity changes", [](Scene& s) { s.top->setOpacity(0.4); }, 1},
        // A superlayer's move by whole device pixels moves the pictures with it; any other makes them anew.
        {"the clipping superlayer moves by whole pixels",
         [](Scene& s) {
             s.canvas->setPosition(s.canvas->position() + gfx::Point{6, -1.5});
         },
         0},
        {"the clipping superlayer moves by half a pixel",
         [](Scene& s) {
             s.canvas->setPosition(s.canvas->position() + gfx::Point{0.25, 0});
         },
         2},
        {"the clipping superlayer moves back by half a pixel",
         [](Scene& s) {
             s.canvas->setPosition(s.canvas->position() + gfx::Point{-0.25, 0});
         },
         2},
        {"the clip narrows, moving what it holds by whole pixels",
         [](Scene& s) {
             s.canvas->setBounds({0, 0, 120, 180});
         },
         0},
        {"the scale changes", [](Scene& s) { s.window->setScale(3); }, 2},
        {"nothing changes", [](Scene&) {}, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(subject);
        step.change(reference);
        subject.window->renderFrame();
        EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, step.made);
        const auto partial = subject.frame();

        reference.window->setNeedsFullRedraw();
        reference.window->renderFrame();
        EXPECT_LE(worstDifference(partial, reference.frame()), kTolerance);

        subject.window->setNeedsFullRedraw();
        subject.window->renderFrame();
        EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 2);
        EXPECT_TRUE(subject.frame() == partial) << "a partial frame differs from a full one";
    }

    // Switched off, the layer is drawn directly again.
    subject.kept->setShouldRasterize(false);
    subject.top->setShouldRasterize(false);
    subject.window->renderFrame();
    EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 0);
    EXPECT_TRUE(subject.frame() == reference.frame());
}

// While an animation runs inside a kept layer the layer is drawn directly, frame by frame; when it ends
// the picture is made once more, with the end state.
TEST_F(RasterizedLayerTest, AnAnimationInsideDrawsTheLayerDirectlyUntilItEnds) {
    Scene subject(true);
    Scene reference(false);
    subject.window->renderFrame();
    for (Scene* scene : {&subject, &reference}) {
        ui::BasicAnimation slide("position.x");
        slide.setFromValue(40.0);
        slide.setToValue(140.0);
        slide.setDuration(1);
        scene->badge->addAnimation(slide, "slide");
    }
    for (double t : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(t);
        advance(0.25);
        subject.window->renderFrame();
        EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 0);
        reference.window->setNeedsFullRedraw();
        reference.window->renderFrame();
        EXPECT_LE(worstDifference(subject.frame(), reference.frame()), kTolerance);
    }
    advance(0.5);
    turn();
    subject.window->renderFrame();
    EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 1);
    reference.window->setNeedsFullRedraw();
    reference.window->renderFrame();
    EXPECT_LE(worstDifference(subject.frame(), reference.frame()), kTolerance);
    // Kept again from here on.
    subject.mover->setOpacity(0.5);
    subject.window->renderFrame();
    EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 0);
}

// A kept layer asked to draw that draws nothing has a first picture as large as its bounds; it keeps
// only the part that holds ink. Made again at every step of a pinch, growing and shrinking, its frames
// stay within the tolerance of drawing it directly, and a partial frame equals a full one.
TEST_F(RasterizedLayerTest, APictureKeepsOnlyThePartThatHoldsInk) {
    Scene subject(true);
    Scene reference(false);
    subject.kept->setNeedsDisplay();
    reference.kept->setNeedsDisplay();
    subject.window->renderFrame();
    reference.window->renderFrame();
    EXPECT_LE(worstDifference(subject.frame(), reference.frame()), kTolerance);
    const auto place = [](Scene& s, double scale, double turn) {
        s.kept->setTransform(
            gfx::AffineTransform::scale(scale, scale).concatenating(gfx::AffineTransform::rotation(turn)));
    };
    const struct {
        double scale, turn;
    } steps[] = {{1.3, 0.1}, {1.6, 0.2}, {0.5, -0.3}, {0.8, 0.0}, {1.2, 0.4}, {0.3, 0.25}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.scale);
        // Another layer's move redraws the kept one from its picture.
        subject.mover->setPosition(subject.mover->position() + gfx::Point{2, 1});
        reference.mover->setPosition(reference.mover->position() + gfx::Point{2, 1});
        subject.window->renderFrame();
        EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 0);
        reference.window->setNeedsFullRedraw();
        reference.window->renderFrame();
        EXPECT_LE(worstDifference(subject.frame(), reference.frame()), kTolerance);

        place(subject, step.scale, step.turn);
        place(reference, step.scale, step.turn);
        subject.window->renderFrame();
        EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 1);
        const auto partial = subject.frame();
        reference.window->setNeedsFullRedraw();
        reference.window->renderFrame();
        EXPECT_LE(worstDifference(partial, reference.frame()), kTolerance);

        subject.window->setNeedsFullRedraw();
        subject.window->renderFrame();
        EXPECT_TRUE(subject.frame() == partial) << "a partial frame differs from a full one";
    }
}

// The mean difference of two frames' bytes.
double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 256;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// A picture resampled once more where its layer now sits blurs its finest detail a little: the frame's
// bytes differ from drawing the layer there by at most 0.3 levels on average on this noisy scene
// (measured), though single pixels of the noise differ by up to about a third.
constexpr double kMovedPictureMeanTolerance = 1;

// A kept layer that only moves, turns or scales frame after frame (pinched or dragged) shows the picture
// made in the first frame of the run, moved to its new place, from the second frame on: no picture is
// made and nothing in it is drawn again while it moves, and the frames stay close to drawing it there.
// The window asks for one more frame after the last such one; it makes the picture at the final place
// and shows it whole, so that frame equals a full one byte for byte.
TEST_F(RasterizedLayerTest, ALayerThatOnlyMovesShowsItsPictureMovedUntilItStops) {
    struct Motion {
        std::string name;
        std::function<void(Scene&, int)> step;
    };
    const std::vector<Motion> motions{
        {"the layer is pinched and turned",
         [](Scene& s, int i) {
             const double scale = 1 + 0.08 * i;
             s.kept->setTransform(gfx::AffineTransform::scale(scale, scale)
                                      .concatenating(gfx::AffineTransform::rotation(0.03 * i)));
         }},
        {"the layer is dragged",
         [](Scene& s, int) {
             s.kept->setPosition(s.kept->position() + gfx::Point{1.25, -1});
         }},
    };
    for (const auto& motion : motions) {
        SCOPED_TRACE(motion.name);
        Scene subject(true);
        Scene reference(false);
        subject.window->renderFrame();
        ASSERT_EQ(subject.window->lastRenderStats().layersRasterized, 2);
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE(i);
            motion.step(subject, i);
            motion.step(reference, i);
            subject.window->renderFrame();
            const auto& drawn = subject.window->lastRenderStats();
            // Only the first frame of the run makes a picture (whether it goes on is not known yet).
            EXPECT_EQ(drawn.layersRasterized, i == 1 ? 1 : 0);
            EXPECT_EQ(drawn.picturesMoved, i == 1 ? 0 : 1);
            // The photo inside is drawn for the first frame's picture only; the other layer's picture, under
            // the changed area, in every frame.
            EXPECT_EQ(drawn.contentsDrawn, i == 1 ? 2 : 1);
            reference.window->setNeedsFullRedraw();
            reference.window->renderFrame();
            EXPECT_LE(meanDifference(subject.frame(), reference.frame()), kMovedPictureMeanTolerance);
        }

        // It stops: one more frame makes the picture at the final place and shows it whole.
        EXPECT_TRUE(subject.window->needsRender());
        subject.window->renderFrame();
        EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 1);
        EXPECT_EQ(subject.window->lastRenderStats().picturesMoved, 0);
        const auto settled = subject.frame();
        reference.window->setNeedsFullRedraw();
        reference.window->renderFrame();
        EXPECT_LE(worstDifference(settled, reference.frame()), kTolerance);
        EXPECT_FALSE(subject.window->needsRender());
        subject.window->setNeedsFullRedraw();
        subject.window->renderFrame();
        EXPECT_TRUE(subject.frame() == settled) << "the first still frame differs from a full one";
    }
}

// A kept layer whose picture would be made anew frame after frame because something in it changes (a
// sublayer moving) is drawn directly from the second such frame on: no picture is made while it changes,
// and the frames stay within the tolerance of drawing it directly. The first frame without a change makes
// its picture again and shows it whole, so that frame equals a full one byte for byte; later still frames
// make nothing.
TEST_F(RasterizedLayerTest, ALayerChangingFrameAfterFrameIsDrawnDirectlyUntilItStops) {
    struct Motion {
        std::string name;
        std::function<void(Scene&, int)> step;
    };
    const std::vector<Motion> motions{
        {"a sublayer turns in it",
         [](Scene& s, int i) { s.photo->setTransform(gfx::AffineTransform::rotation(0.3 + 0.04 * i)); }},
        {"a sublayer moves in it",
         [](Scene& s, int) {
             s.badge->setPosition(s.badge->position() + gfx::Point{-2, 1.5});
         }},
    };
    for (const auto& motion : motions) {
        SCOPED_TRACE(motion.name);
        Scene subject(true);
        Scene reference(false);
        subject.window->renderFrame();
        ASSERT_EQ(subject.window->lastRenderStats().layersRasterized, 2);
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE(i);
            motion.step(subject, i);
            motion.step(reference, i);
            subject.window->renderFrame();
            // Only the first frame of the run makes a picture (whether it goes on is not known yet).
            EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, i == 1 ? 1 : 0);
            reference.window->setNeedsFullRedraw();
            reference.window->renderFrame();
            EXPECT_LE(worstDifference(subject.frame(), reference.frame()), kTolerance);
        }

        // It stops: its picture is made once more, and shown over all of it.
        subject.window->renderFrame();
        EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 1);
        const auto settled = subject.frame();
        reference.window->setNeedsFullRedraw();
        reference.window->renderFrame();
        EXPECT_LE(worstDifference(settled, reference.frame()), kTolerance);
        subject.window->renderFrame();
        EXPECT_EQ(subject.window->lastRenderStats().layersRasterized, 0);
        subject.window->setNeedsFullRedraw();
        subject.window->renderFrame();
        EXPECT_TRUE(subject.frame() == settled) << "the first still frame differs from a full one";
    }
}

// A shadow made anew frame after frame is made at a lower resolution from the second such frame, close
// to the full one; once its layer stops, the window draws one more frame, which shows the shadow at full
// resolution exactly as a window drawing it for the first time does.
TEST_F(ChangingShadowTest, AShadowChangingFrameAfterFrameIsMadeSmallerUntilItStops) {
    OutlineScene subject(0);
    subject.window->renderFrame();
    EXPECT_EQ(subject.window->lastRenderStats().shadowsReduced, 0);
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        subject.place(i);
        subject.window->renderFrame();
        // The first change may be the only one: that frame makes the shadow whole.
        EXPECT_EQ(subject.window->lastRenderStats().shadowsReduced, i == 1 ? 0 : 1);
        OutlineScene reference(i);
        reference.window->renderFrame();
        const int worst = worstDifference(subject.frame(), reference.frame());
        if (i == 1)
            EXPECT_EQ(worst, 0);
        else
            EXPECT_LE(worst, kReducedShadowTolerance);
    }
    EXPECT_TRUE(subject.window->needsRender()) << "a reduced shadow stays on screen after the change ends";
    subject.window->renderFrame();
    EXPECT_EQ(subject.window->lastRenderStats().shadowsReduced, 0);
    OutlineScene reference(6);
    reference.window->renderFrame();
    EXPECT_TRUE(subject.frame() == reference.frame()) << "the first still frame differs from a full one";
    EXPECT_FALSE(subject.window->needsRender());
}

namespace {

// A selection frame as the editor draws it: a rounded outline with a soft shadow, centred on a picture,
// turned with the layer and resized while it is pinched.
struct FrameScene {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ShapeLayer> frame;
    double cornerRadius;

    FrameScene(double radius, bool filled, gfx::Size size, double turn) : cornerRadius(radius) {
        window = windowOverPicture();
        frame = ui::make<ui::ShapeLayer>();
        frame->setFillColor(filled ? gfx::Color::rgb(0.9, 0.8, 0.1, 0.5) : gfx::Color::clear());
        frame->setStrokeColor(gfx::Color::rgb(0.2, 0.4, 0.9));
        frame->setLineWidth(2);
        frame->setLineJoin(gfx::LineJoin::Round);
        frame->setShadowColor(gfx::Color::black());
        frame->setShadowRadius(2);
        frame->setShadowOffset({0, 2});
        frame->setShadowOpacity(0.5);
        window->layer()->addSublayer(frame);
        place(size, turn);
    }

    void place(gfx::Size size, double turn) {
        frame->setPosition({80.3, 79.6});
        frame->setBounds({0, 0, size.width, size.height});
        frame->setPath(gfx::Path::roundedRect({0, 0, size.width, size.height}, cornerRadius));
        frame->setTransform(gfx::AffineTransform::rotation(turn));
    }

    std::vector<std::uint8_t> pixels() const {
        return {window->frameBuffer().begin(), window->frameBuffer().end()};
    }
};

// The pieces of a stretched shadow at half opacity are placed between pixels, and the far corners
// sampled a fraction of a pixel off where a new shadow puts them: 10 levels at worst and 0.005 on average
// measured.
constexpr int kStretchedShadowTolerance = 12;
constexpr double kStretchedShadowMean = 0.02;

} // namespace

// A frame whose shape only changes size frame after frame has its shadow blurred once, in the first frame
// of the run, and stretched to the new sizes after that, close to a new one; the first still frame makes
// it anew, as a window drawing it for the first time does. A shape too small for the stretched corners, or
// one drawn differently, has its shadow made again.
TEST_F(ChangingShadowTest, AFrameChangingOnlyItsSizeStretchesTheShadowMadeWhenTheRunBegan) {
    struct Case {
        const char* name;
        double radius;
        bool filled;
        double turn;
        // The frame's width and height for each step of the run.
        std::vector<gfx::Size> sizes;
        // The step at which the frame is too small to stretch to or is drawn differently, if any, and the
        // change of its drawing.
        int remade;
        std::function<void(ui::ShapeLayer&)> change;
    };
    const auto widerLine = [](ui::ShapeLayer& frame) { frame.setLineWidth(3); };
    const auto mitredCorners = [](ui::ShapeLayer& frame) { frame.setLineJoin(gfx::LineJoin::Miter); };
    const Case cases[] = {
        {"grows", 8, false, 0.0, {{60, 50}, {64, 53}, {69, 57}, {75, 62}, {82.4, 68.7}}, 0, {}},
        {"shrinks, turned", 8, false, 0.3, {{90, 80}, {84, 75}, {77.5, 70.2}, {71, 64}, {66, 59}}, 0, {}},
        {"filled, square corners", 0, true, -0.2, {{50, 70}, {53, 74}, {57, 78}, {60, 83}, {64, 88}}, 0, {}},
        {"too small for the corners",
         8,
         false,
         0.1,
         {{60, 50}, {50, 44}, {45, 40}, {30, 24}, {40, 36}},
         3,
         {}},
        {"line widened", 8, false, 0.0, {{60, 50}, {64, 53}, {69, 57}, {75, 62}, {82, 68}}, 4, widerLine},
        {"corners mitred",
         0,
         false,
         0.2,
         {{60, 50}, {64, 53}, {69, 57}, {75, 62}, {82, 68}},
         3,
         mitredCorners},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameScene subject(c.radius, c.filled, c.sizes.front(), c.turn);
        subject.window->renderFrame();
        EXPECT_EQ(subject.window->lastRenderStats().shadowsMade, 1);
        int stretched = 0;
        for (std::size_t i = 1; i < c.sizes.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.change && int(i) == c.remade)
                c.change(*subject.frame);
            subject.place(c.sizes[i], c.turn);
            subject.window->renderFrame();
            const auto& stats = subject.window->lastRenderStats();
            stretched += stats.shadowsStretched;
            // The first frame of a run may be its only one: it makes the shadow whole.
            const bool stretches = i >= 2 && (c.remade == 0 || int(i) < c.remade);
            EXPECT_EQ(stats.shadowsStretched, stretches ? 1 : 0);
            EXPECT_EQ(stats.shadowsMade, stretches ? 0 : 1);
            FrameScene reference(c.radius, c.filled, c.sizes[i], c.turn);
            if (c.change && int(i) >= c.remade)
                c.change(*reference.frame);
            reference.window->renderFrame();
            const auto shown = subject.pixels();
            const auto fresh = reference.pixels();
            if (!stretches && !stats.shadowsReduced) {
                EXPECT_TRUE(shown == fresh);
            } else {
                EXPECT_LE(worstDifference(shown, fresh),
                          stats.shadowsReduced ? kReducedShadowTolerance : kStretchedShadowTolerance);
                if (stretches) {
                    EXPECT_LE(meanDifference(shown, fresh), kStretchedShadowMean);
                }
            }
        }
        EXPECT_GT(stretched, 0);
        EXPECT_TRUE(subject.window->needsRender())
            << "a stretched shadow stays on screen after the change ends";
        subject.window->renderFrame();
        EXPECT_EQ(subject.window->lastRenderStats().shadowsStretched, 0);
        EXPECT_EQ(subject.window->lastRenderStats().shadowsMade, 1);
        FrameScene reference(c.radius, c.filled, c.sizes.back(), c.turn);
        if (c.change)
            c.change(*reference.frame);
        reference.window->renderFrame();
        EXPECT_TRUE(subject.pixels() == reference.pixels())
            << "the first still frame differs from a full one";
        EXPECT_FALSE(subject.window->needsRender());
    }
}
