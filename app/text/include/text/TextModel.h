#pragma once

#include <text/TextAlignTableModel.h>
#include <text/TextBackgroundTableModel.h>
#include <text/TextCharactersTableModel.h>
#include <text/TextOutlineTableModel.h>
#include <text/TextShadowTableModel.h>

#include <optional>
#include <string>

namespace text {

// Everything that describes one text layer. Equal when every field is (floating fields exactly, so a
// NaN makes a model unequal even to itself).
struct TextModel {
    TextModel();

    std::string title;
    double fontSize{20};
    // PostScript name; the system font when none of that name exists.
    std::string fontName;
    // Wrapping width from outside (a template's box).
    std::optional<double> renderTextWidth;
    // Wrapping width measured by the preview; wins over renderTextWidth.
    std::optional<double> editTextMaxWidth;
    TextCharactersTableModel text{TextColorModel{1, {"#FFFFFF"}}, 1};
    TextOutlineTableModel outline;
    TextBackgroundTableModel background;
    TextShadowTableModel shadow;
    TextAlignTableModel align;

    bool operator==(const TextModel&) const = default;
};

} // namespace text
