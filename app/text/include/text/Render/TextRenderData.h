#pragma once

#include <text/TextModel.h>

#include <panels/GradientModel.h>

#include <gfx/Color.h>
#include <gfx/Font.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>
#include <gfx/TextAttributes.h>

#include <optional>
#include <string>
#include <variant>

namespace gfx {
class Context;
class TextLayout;
} // namespace gfx

namespace text {

// The drawing-ready form of a TextModel: resolved font, layout attributes, colours and the style sizes in
// points. Built afresh whenever the model changes; any thread (font lookups lock the font library).
struct TextRenderData {
    // A solid fill, or a gradient placed in the drawing rectangle when drawn.
    using BackgroundFill = std::variant<gfx::Color, panels::GradientModel>;

    // Gradient colours are drawn at the main screen's scale.
    explicit TextRenderData(TextModel model);
    TextRenderData(TextModel model, double screenScale);

    TextModel data;
    // Inset of the text on every side of its drawing rectangle: half the point size.
    double padding{0};
    std::string title;
    // Content rectangle of the text preview; not read by the drawing.
    gfx::Rect bounds;
    gfx::TextAttributes attributes;
    int alignment{1};
    gfx::Font font;
    double textAlpha{1};
    double bgAlpha{0};
    double borderWidth{0};
    double shadowAlpha{0};
    double shadowBlur{0};
    gfx::Size shadowOffset;
    std::optional<BackgroundFill> bgColor;
    gfx::Color textColor;
    std::optional<gfx::Color> borderColor;
    std::optional<gfx::Color> shadowColor;

    // White, a solid colour, or a pattern of the mirrored gradient tile (184 × 204 points at `scale`).
    static gfx::Color makeColor(const TextColorModel& color, double scale);
    static BackgroundFill makeBackgroundFill(const TextColorModel& color);
    // Vertical position of the glyph origin inside the padded area: half the difference between the
    // font's line height and a fixed line height, 0 without one.
    static double glyphOffsetY(const gfx::TextAttributes& attributes);

    // Draws the text laid out in `layout` (built from `attributes`) into `rect` of the current user
    // space: a rounded clip (left in force), the background, then shadow, outline and fill passes.
    // `flipped` turns the shadow's vertical offset; `layerScale` and `angle` are user space's scale and
    // rotation on the output; `outputScale` multiplies the shadow's offset and blur only.
    void draw(gfx::Context& context, bool flipped, const gfx::Rect& rect, double layerScale, double angle,
              double outputScale, const gfx::TextLayout& layout) const;

private:
    void makeAttributes(double screenScale);
    void drawShadow(gfx::Context& context, bool flipped, const gfx::Rect& rect, double scale, double angle,
                    const gfx::TextLayout& layout) const;
    void drawOutline(gfx::Context& context, const gfx::TextLayout& layout) const;
    void drawFill(gfx::Context& context, const gfx::TextLayout& layout) const;
    void drawGlyphs(gfx::Context& context, const gfx::TextLayout& layout, const gfx::Color& color) const;
};

} // namespace text
