#include "support/CanvasScreen.h"

#include <host/HeadlessHost.h>

#include <ui/TextField.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/MaskCache.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> frameBytes(const ui::Window& window) {
    auto buffer = window.frameBuffer();
    return {buffer.begin(), buffer.end()};
}

// Pixels of the union of window-point rectangles at `scale`, each grown by a pixel.
double unionArea(std::vector<gfx::Rect> rects, double scale) {
    // Rasterise onto a coarse grid of whole pixels: exact for integral rectangles.
    gfx::Rect all = gfx::Rect::null();
    for (auto& r : rects) {
        r = gfx::Rect{r.minX() * scale, r.minY() * scale, r.width() * scale, r.height() * scale}
                .integral()
                .insetBy(-1, -1);
        all = all.unionWith(r);
    }
    double area = 0;
    for (int y = int(all.minY()); y < int(all.maxY()); ++y)
        for (int x = int(all.minX()); x < int(all.maxX()); ++x)
            if (std::any_of(rects.begin(), rects.end(), [&](const gfx::Rect& r) {
                    return r.contains({x + 0.5, y + 0.5});
                }))
                ++area;
    return area;
}

} // namespace

TEST(PartialRedraw, FrameBufferIsKeptAcrossFramesOfOneSize) {
    host::HeadlessHost host({390, 844}, 2);
    auto screen = CanvasScreen::make(host, CanvasScreen::makePhoto(400, 300));
    auto& window = host.window();
    window.renderFrame();
    EXPECT_TRUE(window.lastRenderStats().full);
    const auto* address = window.frameBuffer().data();
    screen.place(1, {10, 0});
    EXPECT_FALSE(window.renderFrame().empty());
    EXPECT_FALSE(window.lastRenderStats().full);
    EXPECT_EQ(window.frameBuffer().data(), address);
    EXPECT_EQ(window.framePixelWidth(), 780);
    EXPECT_EQ(window.framePixelHeight(), 1688);
    // Nothing changed: nothing composited.
    EXPECT_TRUE(window.renderFrame().empty());
    EXPECT_EQ(window.lastRenderStats().compositedPixels, 0);
    // Another scale is another buffer, composited whole.
    window.setScale(1);
    window.renderFrame();
    EXPECT_TRUE(window.lastRenderStats().full);
    EXPECT_EQ(window.framePixelWidth(), 390);
}

// Each change is redrawn in part; the frame equals a full redraw byte for byte, and no more than
// what the change covered (before and after) is composited.
// A snapshot shares the frame buffer's pixels until the next frame: a frame drawn while it is held
// goes on in a copy, so the snapshot never changes; once it is let go the buffer is drawn in place.
TEST(PartialRedraw, SnapshotsKeepTheirPixelsWhileFramesGoOn) {
    host::HeadlessHost host({390, 844}, 2);
    auto screen = CanvasScreen::make(host, CanvasScreen::makePhoto(400, 300));
    auto& window = host.window();
    auto first = host.snapshot();
    ASSERT_TRUE(first);
    const std::vector<std::uint8_t> firstBytes(first->pixels().begin(), first->pixels().end());
    EXPECT_EQ(frameBytes(window), firstBytes);
    screen.place(1, {10, 0});
    auto second = host.snapshot();
    ASSERT_TRUE(second);
    EXPECT_EQ(std::vector<std::uint8_t>(first->pixels().begin(), first->pixels().end()), firstBytes);
    EXPECT_NE(std::vector<std::uint8_t>(second->pixels().begin(), second->pixels().end()), firstBytes);
    EXPECT_EQ(frameBytes(window),
              std::vector<std::uint8_t>(second->pixels().begin(), second->pixels().end()));
    EXPECT_EQ(second->pixelWidth(), 780);
    EXPECT_EQ(second->scale(), 2);
    // Neither held: the next frames draw into the same buffer.
    first.reset();
    second.reset();
    const auto* address = window.frameBuffer().data();
    screen.place(1, {20, 0});
    EXPECT_FALSE(window.renderFrame().empty());
    EXPECT_EQ(window.frameBuffer().data(), address);
}

TEST(PartialRedraw, EachChangeRedrawsOnlyWhatItCoversAndMatchesAFullRedraw) {
    host::HeadlessHost host({390, 844}, 3);
    auto screen = CanvasScreen::make(host, CanvasScreen::makePhoto(1600, 1200));
    auto& window = host.window();
    screen.field->becomeFirstResponder();
    host.runTurns(2);
    window.renderFrame();

    // Rectangles in window points that a change may touch: the photo's frame inside the canvas.
    auto photoOnScreen = [&] {
        return screen.photo->convert(screen.photo->bounds(), nullptr).intersection(screen.canvas->frame());
    };
    struct Case {
        std::string name;
        std::function<void()> change;
        std::function<std::vector<gfx::Rect>()> covered;
        bool drawsPhoto;
    };
    gfx::Rect before;
    int stroke = 1;
    std::vector<Case> cases{
        {"move",
         [&] {
             screen.place(1.2, {7, -5});
         },
         [&] {
             return std::vector{before, photoOnScreen()};
         },
         true},
        {"opacity", [&] { screen.photo->setOpacity(0.6); }, [&] { return std::vector{photoOnScreen()}; },
         true},
        {"mask change", [&] { screen.mask->setContents(CanvasScreen::makeMask(512, 384, ++stroke)); },
         [&] { return std::vector{photoOnScreen()}; }, true},
        {"cursor move",
         [&] {
             screen.cursor->setPosition({250, 300});
         },
         // The ring's radius and the reach of a 2-point stroke with mitred joins; the photo it
         // passes over is drawn whole.
         [&] {
             return std::vector{gfx::Rect{195 - 25, 100 + 250 - 25, 50, 50},
                                gfx::Rect{250 - 25, 100 + 300 - 25, 50, 50}, photoOnScreen()};
         },
         true},
        {"caret", [&] { host.advance(ui::TextField::caretBlinkInterval); },
         [&] { return std::vector{screen.field->frame()}; }, false},
    };
    for (const auto& c : cases) {
        before = photoOnScreen();
        c.change();
        window.layoutIfNeeded();
        window.renderFrame();
        const auto stats = window.lastRenderStats();
        auto partial = frameBytes(window);
        EXPECT_FALSE(stats.full) << c.name;
        EXPECT_GT(stats.compositedPixels, 0) << c.name;
        EXPECT_LE(stats.compositedPixels, unionArea(c.covered(), 3)) << c.name;
        if (!c.drawsPhoto) {
            EXPECT_EQ(stats.contentsDrawn, 0) << c.name;
        }

        window.setNeedsFullRedraw();
        window.renderFrame();
        EXPECT_TRUE(window.lastRenderStats().full);
        auto full = frameBytes(window);
        EXPECT_TRUE(full == partial) << c.name << ": the partial frame differs from a full one";
        int shown = 0;
        for (std::size_t i = 0; i < full.size() && shown < 10; ++i)
            if (full[i] != partial[i]) {
                ++shown;
                ADD_FAILURE() << c.name << " at " << (i / 4) % 1170 << "," << (i / 4) / 1170 << " channel "
                              << i % 4 << ": " << int(full[i]) << " vs " << int(partial[i]);
            }
    }
}

// The mask is kept sampled to screen pixels: moving the masked photo by whole pixels samples it no
// more, a new mask image is sampled once, and every frame looks like that of a window drawing the same
// screen for the first time.
TEST(PartialRedraw, TheMaskIsSampledAgainOnlyWhenItChanges) {
    auto photo = CanvasScreen::makePhoto(800, 600);
    host::HeadlessHost host({390, 844}, 3);
    auto screen = CanvasScreen::make(host, photo);
    auto& window = host.window();
    window.renderFrame();
    auto likeAFreshWindow = [&](double zoom, gfx::Point at, int stroke) {
        host::HeadlessHost fresh({390, 844}, 3);
        auto again = CanvasScreen::make(fresh, photo);
        again.place(zoom, at);
        if (stroke > 0)
            again.mask->setContents(CanvasScreen::makeMask(512, 384, stroke));
        fresh.window().layoutIfNeeded();
        fresh.window().renderFrame();
        // Within 1/255: the photo's own sampling may round differently after another redraw history
        // (what a frame's partial redraws draw whole starts elsewhere); the mask adds nothing to that.
        auto a = frameBytes(fresh.window());
        auto b = frameBytes(window);
        int worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst <= 1;
    };
    struct Step {
        std::string name;
        double zoom;
        gfx::Point at;
        int stroke;
        int resamples;
    };
    const std::vector<Step> steps{
        {"moved by whole points", 1, {4, -3}, 0, 0},
        {"moved again", 1, {-2, 5}, 0, 0},
        {"a new mask image", 1, {-2, 5}, 7, 1},
        {"zoomed", 1.5, {-2, 5}, 7, 1},
    };
    for (const auto& step : steps) {
        const auto before = gfx::MaskCache::resamplesMade();
        screen.place(step.zoom, step.at);
        if (step.stroke > 0)
            screen.mask->setContents(CanvasScreen::makeMask(512, 384, step.stroke));
        window.layoutIfNeeded();
        window.renderFrame();
        EXPECT_EQ(gfx::MaskCache::resamplesMade() - before, std::uint64_t(step.resamples)) << step.name;
        EXPECT_TRUE(likeAFreshWindow(step.zoom, step.at, step.stroke)) << step.name;
    }
}
