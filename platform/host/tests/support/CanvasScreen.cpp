/*
 * Builds a photo-editing style screen in a headless host's window: a clipped canvas holding a
 * masked photo layer and a ring cursor, with a text field below. The pixels are computed from
 * coordinates and a fixed seed, so equal arguments give equal images. The make step wires the
 * views and layers together, then calls place, which needs the photo and mask layers to exist
 * already. Later calls to place zoom and pan by changing only layer geometry, leaving the image
 * contents alone.
 */
#include "CanvasScreen.h"

#include <host/HeadlessHost.h>

#include <ui/Window.h>

#include <gfx/Color.h>
#include <gfx/Path.h>

#include <cmath>
#include <cstdint>
#include <vector>

std::shared_ptr<gfx::Image> CanvasScreen::makePhoto(int width, int height) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    std::uint32_t seed = 99;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = px.data() + std::size_t(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + x * 4;
            p[0] = std::uint8_t(x * 255 / width);
            p[1] = std::uint8_t(y * 255 / height);
            // Eight rows in every 64 alternate 16 and 240 from column to column, giving detail one
            // pixel wide.
            p[2] = std::uint8_t(y % 64 < 8 ? (x % 2 ? 240 : 16) : 120);
            // Rows 101 to 127 of each 128 get noise in the first channel; the unsigned seed wraps,
            // and its top byte is used.
            if (y % 128 > 100) {
                seed = seed * 1664525u + 1013904223u;
                p[0] = std::uint8_t(seed >> 24);
            }
            p[3] = 255;
        }
    }
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(px), true);
}

std::shared_ptr<gfx::Image> CanvasScreen::makeMask(int width, int height, int stroke) {
    std::vector<std::uint8_t> px(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double dx = (x - width / 2.0) / (width / 2.0), dy = (y - height / 2.0) / (height / 2.0);
            double d = std::sqrt(dx * dx + dy * dy);
            // Full inside three quarters of the ellipse's radius, then fading to zero at its edge:
            // d = 0.9 gives 0.4, stored as 102.
            double a = std::clamp((1.0 - d) * 4, 0.0, 1.0);
            // A brush stroke along a row that moves with `stroke`.
            int row = (stroke * 7) % height;
            // At 512 by 384, stroke 10 clears rows 65 to 75 left of x = 130; stroke 0 clears
            // nothing, as its width is 0.
            if (std::abs(y - row) < 6 && x < (stroke * 13) % width)
                a = 0;
            px[std::size_t(y) * width + x] = std::uint8_t(std::lround(a * 255));
        }
    return gfx::Image::fromMask(px, width, height);
}

CanvasScreen CanvasScreen::make(host::HeadlessHost& host, std::shared_ptr<gfx::Image> image) {
    CanvasScreen screen;
    auto& window = host.window();
    screen.root = ui::make<ui::View>(window.bounds());
    screen.root->setBackgroundColor(gfx::Color::white());
    window.setRootView(screen.root);

    screen.canvas = ui::make<ui::View>(gfx::Rect{0, 100, 390, 500});
    // A checked backdrop tile under the photo.
    std::vector<std::uint8_t> tile(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t v = ((x / 8) + (y / 8)) % 2 ? 200 : 255;
            std::uint8_t* p = tile.data() + (y * 16 + x) * 4;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    screen.canvas->setBackgroundColor(gfx::Color::pattern(
        gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, 16, 16, tile, true)));
    screen.canvas->setClipsToBounds(true);
    screen.root->addSubview(screen.canvas);

    screen.photo = ui::make<ui::Layer>();
    screen.photo->setContents(std::move(image));
    screen.photo->setContentsGravity(ui::ContentsGravity::ResizeAspectFill);
    screen.mask = ui::make<ui::Layer>();
    screen.mask->setContents(makeMask(512, 384, 0));
    screen.mask->setContentsGravity(ui::ContentsGravity::Resize);
    screen.photo->setMask(screen.mask);
    screen.canvas->layer()->addSublayer(screen.photo);

    screen.cursor = ui::make<ui::ShapeLayer>();
    // The ellipse is centred on the origin, so the layer's position is the ring's centre.
    screen.cursor->setPath(gfx::Path::ellipse({-12, -12, 24, 24}));
    screen.cursor->setStrokeColor(gfx::Color::white());
    screen.cursor->setFillColor(gfx::Color::clear());
    screen.cursor->setLineWidth(2);
    screen.cursor->setPosition({195, 250});
    screen.canvas->layer()->addSublayer(screen.cursor);

    screen.field = ui::make<ui::TextField>(gfx::Rect{20, 700, 350, 44});
    screen.root->addSubview(screen.field);
    screen.place(1, {});
    host.runTurns(1);
    return screen;
}

void CanvasScreen::place(double zoom, gfx::Point offset) {
    gfx::Rect area{0, 0, 390 * zoom, 500 * zoom};
    photo->setBounds(area);
    photo->setPosition({195 + offset.x, 250 + offset.y});
    // The mask covers the photo's bounds.
    mask->setBounds(area);
    // This position is in the photo's own coordinates, so the offset is left out: zoom 2 gives
    // (390, 500), and the mask moves with the photo.
    mask->setPosition({area.width() / 2, area.height() / 2});
}
