// Frames that only running animations change: the window works out again only what the animated layers
// cover, starts from the kept pixels of what lies beneath them and paints only from them on, and each
// frame is the same, byte for byte, as a whole frame drawn at that moment.
#include "support/UiTest.h"

#include <ui/BasicAnimation.h>
#include <ui/Layer.h>
#include <ui/Window.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Smooth colour with noise: resampling it shows where it is sampled from.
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
            p[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(px));
}

std::shared_ptr<ui::Layer> box(const gfx::Rect& frame, const gfx::Color& colour) {
    auto layer = ui::make<ui::Layer>();
    layer->setFrame(frame);
    layer->setBackgroundColor(colour);
    return layer;
}

void pulse(ui::Layer& layer, double from, double to) {
    ui::BasicAnimation breathe("transform.scale");
    breathe.setFromValue(from);
    breathe.setToValue(to);
    breathe.setDuration(0.68);
    breathe.setRepeatCount(ui::Animation::infinity);
    breathe.setAutoreverses(true);
    breathe.setRemovedOnCompletion(false);
    layer.addAnimation(breathe, "pulse");
}

// A screen of some depth: a photo, a strip of cells (one with an icon) that clips them, a card holding a
// picture and a badge, and a translucent panel. The parts a case animates are named.
struct Scene {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::Layer> photo, strip, dot, card, panel, panelDot, fader;

    Scene() {
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 200, 300}, 2.0);
        window->layer()->setBackgroundColor(gfx::Color::grey(0.95));
        auto screen = ui::make<ui::Layer>();
        screen->setFrame({0, 0, 200, 300});
        window->layer()->addSublayer(screen);
        photo = ui::make<ui::Layer>();
        photo->setContents(picture(120, 90, 1));
        photo->setFrame({10, 10, 180, 135});
        screen->addSublayer(photo);
        strip = box({0, 200, 200, 50}, gfx::Color::white());
        strip->setMasksToBounds(true);
        screen->addSublayer(strip);
        for (int i = 0; i < 5; ++i) {
            auto cell = box({4 + 40.0 * i, 4, 32, 42}, gfx::Color::grey(0.85));
            auto icon = ui::make<ui::Layer>();
            icon->setContents(picture(24, 24, 2 + i));
            icon->setFrame({4, 4, 24, 24});
            cell->addSublayer(icon);
            strip->addSublayer(cell);
        }
        // Over the first cell's icon and reaching the strip's top edge when at its largest.
        dot = box({6, 2, 24, 24}, gfx::Color::rgb(1, 0.3, 0.2).withAlphaComponent(0.4));
        dot->setCornerRadius(12);
        strip->sublayers()[0]->addSublayer(dot);
        card = box({20, 150, 70, 40}, gfx::Color::rgb(0.2, 0.4, 0.9));
        card->setCornerRadius(6);
        auto cardPicture = ui::make<ui::Layer>();
        cardPicture->setContents(picture(30, 30, 9));
        cardPicture->setFrame({4, 4, 30, 30});
        card->addSublayer(cardPicture);
        card->addSublayer(box({44, 10, 16, 16}, gfx::Color::rgb(0.9, 0.8, 0.1)));
        screen->addSublayer(card);
        panel = box({110, 150, 80, 40}, gfx::Color::rgb(0.1, 0.6, 0.3));
        panel->setOpacity(0.6);
        panelDot = box({30, 10, 20, 20}, gfx::Color::white());
        panelDot->setCornerRadius(10);
        panel->addSublayer(panelDot);
        screen->addSublayer(panel);
        fader = box({120, 260, 60, 30}, gfx::Color::rgb(0.5, 0.1, 0.6));
        fader->setOpacity(0);
        screen->addSublayer(fader);
    }
};

using AnimationRedraw = UiTest;

TEST_F(AnimationRedraw, FramesOfAnimationsAloneVisitOnlyThemAndMatchAWholeFrame) {
    struct Case {
        std::string name;
        std::function<void(Scene&)> animate;
        // Layers the frames after the first visit at most; 0: the whole tree in every frame; -1: either.
        // Frames visiting the animations alone start from the kept pixels beneath them.
        int walked;
        // Layers the frames of the second run of the animation draw at most (-1: not checked): once the
        // kept pixels hold all it covers, nothing beneath it is drawn again.
        int drawnLater{-1};
        // A change made to both windows before frame 30 (a layer beneath or above the animation).
        std::function<void(Scene&)> change{};
    };
    const auto cell = [](Scene& s) { return s.strip->sublayers()[0]; };
    const std::vector<Case> cases{
        {"a dot breathing over an icon", [](Scene& s) { pulse(*s.dot, 0.8, 1.0); }, 1, 1},
        {"a dot growing past the strip that clips it", [](Scene& s) { pulse(*s.dot, 0.8, 1.6); }, 1, 1},
        {"a dot whose cell changes colour beneath it", [](Scene& s) { pulse(*s.dot, 0.8, 1.0); }, 1, 1,
         [&](Scene& s) { cell(s)->setBackgroundColor(gfx::Color::rgb(0.3, 0.8, 0.9)); }},
        {"a dot whose icon gets another picture", [](Scene& s) { pulse(*s.dot, 0.8, 1.0); }, 1, -1,
         [&](Scene& s) { cell(s)->sublayers()[0]->setContents(picture(24, 24, 7)); }},
        // Painted after the dot where it changes: drawn again over it in every frame.
        {"a dot under a translucent badge and its cell's border",
         [&](Scene& s) {
             pulse(*s.dot, 0.8, 1.0);
             s.strip->addSublayer(
                 box({12, 10, 16, 30}, gfx::Color::rgb(0.1, 0.1, 0.9).withAlphaComponent(0.5)));
             cell(s)->setBorderWidth(2);
             cell(s)->setBorderColor(gfx::Color::rgb(0.2, 0.2, 0.2));
         },
         1, 3,
         [](Scene& s) {
             s.strip->sublayers().back()->setBackgroundColor(
                 gfx::Color::rgb(0.9, 0.1, 0.1).withAlphaComponent(0.5));
         }},
        {"a card and its sublayers moving",
         [](Scene& s) {
             ui::BasicAnimation move("position.x");
             move.setFromValue(55.0);
             move.setToValue(75.0);
             move.setDuration(0.5);
             move.setAutoreverses(true);
             move.setRepeatCount(ui::Animation::infinity);
             move.setRemovedOnCompletion(false);
             s.card->addAnimation(move, "move");
         },
         3},
        {"two dots at once",
         [](Scene& s) {
             pulse(*s.dot, 0.8, 1.0);
             pulse(*s.photo, 0.9, 1.0);
         },
         2},
        // Drawn as a group with its superlayer: not visited alone.
        {"a dot in a translucent panel", [](Scene& s) { pulse(*s.panelDot, 0.5, 1.0); }, 0},
        // Not shown at first: the frames find it when it comes into view, and lose it when it goes.
        {"a layer fading in and out",
         [](Scene& s) {
             ui::BasicAnimation fade("opacity");
             fade.setFromValue(0.0);
             fade.setToValue(1.0);
             fade.setDuration(0.4);
             fade.setAutoreverses(true);
             fade.setRepeatCount(ui::Animation::infinity);
             fade.setRemovedOnCompletion(false);
             s.fader->addAnimation(fade, "fade");
         },
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Scene subject;
            Scene reference;
            c.animate(subject);
            c.animate(reference);
            subject.window->renderFrame();
            const int shown = subject.window->lastRenderStats().layersWalked;
            int differing = 0;
            int alone = 0;
            int kept = 0;
            for (int frame = 1; frame <= 120 && differing < 3; ++frame) {
                if (frame == 30 && c.change) {
                    c.change(subject);
                    c.change(reference);
                }
                advance(ui::Window::frameInterval);
                subject.window->renderFrame();
                const auto stats = subject.window->lastRenderStats();
                reference.window->setNeedsFullRedraw();
                reference.window->renderFrame();
                const auto a = subject.window->frameBuffer();
                const auto b = reference.window->frameBuffer();
                ASSERT_EQ(a.size(), b.size());
                if (!std::equal(a.begin(), a.end(), b.begin())) {
                    ++differing;
                    ADD_FAILURE() << "frame " << frame << " differs from a whole frame";
                }
                EXPECT_FALSE(stats.full) << "frame " << frame;
                // The frame of a change works the whole tree out again, and paints beneath the animation.
                const bool changed = c.change && frame == 30;
                if (changed) {
                    EXPECT_FALSE(stats.fromKeptBackdrop);
                }
                if (c.walked > 0 && frame > 1 && !changed) {
                    EXPECT_LE(stats.layersWalked, c.walked) << "frame " << frame;
                }
                // The second run of the animation, once a change is far behind.
                if (c.drawnLater >= 0 && frame > 84) {
                    EXPECT_TRUE(stats.fromKeptBackdrop) << "frame " << frame;
                    EXPECT_LE(stats.layersDrawn, c.drawnLater) << "frame " << frame;
                }
                if (stats.layersWalked < shown)
                    ++alone;
                if (stats.fromKeptBackdrop) {
                    ++kept;
                    EXPECT_LT(stats.layersWalked, shown) << "frame " << frame;
                }
            }
            if (c.walked == 0) {
                EXPECT_EQ(alone, 0) << "the animated layers were visited alone";
                EXPECT_EQ(kept, 0) << "frames started from kept pixels";
            } else if (c.walked > 0) {
                EXPECT_GT(alone, 110) << "the frames walked the whole tree";
                EXPECT_GT(kept, 110) << "the frames drew again what lies beneath the animations";
            }
        }
        loop().drainMain();
    }
}

} // namespace

// While a rounded layer animates, its background may be filled by the quicker painter, whose edges differ
// from Cairo's by a little; the first frame after the animation shows it exactly as a window that never
// animated it does.
TEST_F(AnimationRedraw, TheFirstFrameAfterAnAnimationIsAStillFramesBytes) {
    Scene subject;
    Scene still;
    pulse(*subject.dot, 0.8, 1.0);
    subject.window->renderFrame();
    for (int frame = 0; frame < 50; ++frame) {
        advance(ui::Window::frameInterval);
        subject.window->renderFrame();
    }
    subject.dot->removeAnimation("pulse");
    advance(ui::Window::frameInterval);
    subject.window->renderFrame();
    EXPECT_FALSE(subject.window->lastRenderStats().full);
    still.window->renderFrame();
    const auto a = subject.window->frameBuffer();
    const auto b = still.window->frameBuffer();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
    loop().drainMain();
}
