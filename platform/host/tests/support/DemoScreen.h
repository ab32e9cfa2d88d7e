#pragma once

#include <ui/View.h>

#include <memory>

// A small screen using most of what the toolkit draws: a gradient band in a
// sublayer under every subview, a card with rounded corners, a border and a
// shadow, a shape layer, a masked badge and a button that turns green when
// tapped. Used by the headless and the SDL host tests.
struct DemoScreen {
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::View> card;
    std::shared_ptr<ui::View> button;
    int taps{0};

    static std::shared_ptr<DemoScreen> make();
};
