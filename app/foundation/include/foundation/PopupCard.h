#pragma once

#include <foundation/BaseButton.h>

#include <ui/Forward.h>

#include <gfx/Color.h>
#include <gfx/Font.h>
#include <gfx/Rect.h>

#include <memory>

namespace foundation {

// The centred pop-ups (guides, alerts, the new-version notice): a card of fixed size kept in the middle of
// whatever area the presentation gives the root, with the parts they all draw alike. Main thread only.
struct PopupCard {
    // The screen-sized root, and the card on it.
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::View> card;

    // A card of `size` with rounded corners of `cornerRadius` (square when 0) on a root of the screen canvas.
    static PopupCard make(gfx::Size size, double cornerRadius);

    // A centred text of `lines` lines (0: as many as it needs).
    static std::shared_ptr<ui::Label> makeLabel(gfx::Rect frame, gfx::Font font, gfx::Color color, int lines);
    // The pill-shaped main-colour button with a white title.
    static std::shared_ptr<BaseButton> makePillButton(gfx::Rect frame);
    // The close cross, its side 32, `inset` points in from the top trailing corner of a card `cardWidth`
    // wide.
    static std::shared_ptr<BaseButton> makeCloseButton(double cardWidth, double inset);
};

} // namespace foundation
