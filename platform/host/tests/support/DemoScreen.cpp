/*
 * Builds a fixed 390×844 scene in code, with positions given as plain numbers. make() assembles
 * the views and layers and returns them in one shared object. A tap on the button later comes back
 * to that object through a weak pointer, raising the tap count and recolouring the button.
 */
#include "DemoScreen.h"

#include <ui/GradientLayer.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/TapGestureRecognizer.h>

std::shared_ptr<DemoScreen> DemoScreen::make() {
    auto demo = std::make_shared<DemoScreen>();
    demo->root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    demo->root->setBackgroundColor(gfx::Color::rgb(0.95, 0.95, 0.97));

    auto band = ui::make<ui::GradientLayer>();
    band->setFrame({0, 0, 390, 100});
    band->setColors({gfx::Color::rgb(0.2, 0.3, 0.9), gfx::Color::rgb(0.6, 0.2, 0.8)});
    band->setStartPoint({0, 0.5});
    band->setEndPoint({1, 0.5});

    demo->card = ui::make<ui::View>(gfx::Rect{24, 120, 342, 200});
    demo->card->setBackgroundColor(gfx::Color::white());
    auto* card = demo->card->layer().get();
    card->setCornerRadius(16);
    card->setBorderWidth(2);
    card->setBorderColor(gfx::Color::rgb(0.8, 0.8, 0.85));
    card->setShadowColor(gfx::Color::black());
    card->setShadowOpacity(0.3);
    card->setShadowRadius(8);
    card->setShadowOffset({0, 6});
    demo->root->addSubview(demo->card);
    // Added after the card, but at index 0: below it and every other subview.
    demo->root->layer()->insertSublayer(band, 0);

    // The 12-point stroke straddles the path, 6 points to each side, so a circle spanning 10 to
    // 150 paints from 4 to 156 and stays inside the 160-point frame.
    auto ring = ui::make<ui::ShapeLayer>();
    ring->setFrame({20, 20, 160, 160});
    ring->setPath(gfx::Path::ellipse({10, 10, 140, 140}));
    ring->setFillColor(gfx::Color::clear());
    ring->setStrokeColor(gfx::Color::rgb(1, 0.4, 0));
    ring->setLineWidth(12);
    ring->setStrokeEnd(0.75);
    card->addSublayer(ring);

    auto badge = ui::make<ui::View>(gfx::Rect{220, 40, 100, 100});
    badge->setBackgroundColor(gfx::Color::rgb(0.1, 0.6, 0.9));
    auto circle = ui::make<ui::ShapeLayer>();
    circle->setFrame({0, 0, 100, 100});
    circle->setPath(gfx::Path::ellipse({0, 0, 100, 100}));
    // The circle serves as the badge's mask, so the square background shows only where the ellipse
    // is filled and its corners are cut away.
    badge->layer()->setMask(circle);
    demo->card->addSubview(badge);

    demo->button = ui::make<ui::View>(gfx::Rect{95, 400, 200, 56});
    demo->button->setBackgroundColor(gfx::Color::rgb(0, 0.48, 1));
    // Half of the 56-point height, which makes both ends full semicircles.
    demo->button->layer()->setCornerRadius(28);
    // Capturing the shared pointer would make a cycle: the screen owns the button, whose
    // recognizer holds this handler.
    std::weak_ptr<DemoScreen> weak = demo;
    demo->button->addGestureRecognizer(ui::make<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto screen = weak.lock()) {
            ++screen->taps;
            screen->button->setBackgroundColor(gfx::Color::rgb(0.2, 0.8, 0.3));
        }
    }));
    demo->root->addSubview(demo->button);
    return demo;
}
