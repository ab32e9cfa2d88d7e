#pragma once

#include <text/Style/InnerTextStyleModel.h>

#include <panels/ColorModel.h>

#include <gfx/Size.h>

#include <optional>

namespace text {

// The style panel's starting state, and a whole preset once applied. A missing part leaves the page
// that shows it at its own defaults.
struct TextStyleModel {
    struct TextColor {
        panels::ColorModel color;
        double alpha{1};
        bool operator==(const TextColor&) const = default;
    };
    struct BackgroundColor {
        std::optional<panels::ColorModel> color;
        double alpha{0};
        bool operator==(const BackgroundColor&) const = default;
    };
    struct Outline {
        std::optional<panels::ColorModel> color;
        double width{0};
        bool operator==(const Outline&) const = default;
    };
    struct Shadow {
        std::optional<panels::ColorModel> color;
        double alpha{0};
        double blur{0};
        // Width horizontal, height vertical.
        gfx::Size offset;
        bool operator==(const Shadow&) const = default;
    };

    std::optional<TextColor> textColor;
    std::optional<BackgroundColor> backgroundColor;
    std::optional<Outline> outline;
    std::optional<Shadow> shadow;
    // 0 left, 1 centre, 2 right.
    std::optional<int> alignment;
    std::optional<bool> bold;
    std::optional<bool> italic;
    // Strikethrough.
    std::optional<bool> middleLine;
    std::optional<bool> underLine;
    // The text model's kern and line spacing.
    std::optional<double> wordSpace;
    std::optional<double> lineSpace;

    // What a preset sets: every colour (white fill without one), full opacity for fill and background,
    // the shadow at opacity 0.5 with its blur (0.5) and offset (0.1, its vertical offset or 0.1) even
    // without a colour, centred plain text without spacing.
    static TextStyleModel preset(const InnerTextStyleModel& preset);

    bool operator==(const TextStyleModel&) const = default;
};

} // namespace text
