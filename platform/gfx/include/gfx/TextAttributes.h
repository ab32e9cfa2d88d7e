#pragma once

#include <gfx/Color.h>
#include <gfx/Font.h>
#include <gfx/Size.h>

#include <optional>

namespace gfx {

enum class TextAlignment {
    Left,
    Center,
    Right,
    Justified,
    Natural, // left for left-to-right text
};

enum class LineBreakMode {
    WordWrap,
    CharWrap,
    Clip,
    TruncateHead,
    TruncateTail,
    TruncateMiddle,
};

// Layout of whole paragraphs. A layout takes it from the first character of the text.
struct ParagraphStyle {
    TextAlignment alignment{TextAlignment::Natural};
    LineBreakMode lineBreakMode{LineBreakMode::WordWrap};
    // Extra space between lines, in points.
    double lineSpacing{0};
    // Line height bounds in points; 0 = no bound.
    double minimumLineHeight{0};
    double maximumLineHeight{0};

    bool operator==(const ParagraphStyle&) const = default;
};

struct TextShadow {
    Size offset;
    double blur{0};
    Color color{Color::black().withAlphaComponent(1.0 / 3.0)};

    bool operator==(const TextShadow&) const = default;
};

// The look of a run of text. Unset values take the defaults noted.
struct TextAttributes {
    std::optional<Font> font;             // system font, 17 points
    std::optional<Color> foregroundColor; // black
    std::optional<Color> backgroundColor; // none: fills each run's line box
    double kern{0};                       // extra space after each character, in points
    // Outline width as a percentage of the point size: positive strokes only, negative fills and
    // strokes (0 = no outline). The outline colour defaults to the foreground colour.
    double strokeWidth{0};
    std::optional<Color> strokeColor;
    std::optional<TextShadow> shadow;
    bool underline{false};
    bool strikethrough{false};
    ParagraphStyle paragraphStyle;

    bool operator==(const TextAttributes&) const = default;
};

} // namespace gfx
