#pragma once

#include <gfx/Color.h>
#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <optional>
#include <string>

namespace ui {

// The look shared by the editable texts (TextField, TextView): the font, colour and alignment that plain
// text gets, and the placeholder shown in grey while the text is empty.
struct TextStyle {
    explicit TextStyle(gfx::Font defaultFont) : font(std::move(defaultFont)) {}

    gfx::Font font;
    // Black when unset.
    std::optional<gfx::Color> textColor;
    gfx::TextAlignment alignment{gfx::TextAlignment::Natural};
    std::string placeholder;

    gfx::Color resolvedTextColor() const { return textColor.value_or(gfx::Color::black()); }
    // The font, the resolved colour and the alignment as text attributes.
    gfx::TextAttributes attributes() const;
};

} // namespace ui
