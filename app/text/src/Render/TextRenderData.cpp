/*
 * Turns a text model into the values that the drawing reads: font, attributes, padding, border,
 * shadow and background. The constructor stores the model, picks the font from it and lets
 * makeAttributes derive the rest in one pass. A colour with several hexs becomes a repeating
 * pattern tile for text, border and shadow, while the background keeps it as a gradient.
 */
#include <text/Render/TextRenderData.h>

#include <text/Render/FloatInterpFunc.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenMetrics.h>

#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include <cmath>
#include <utility>

namespace text {

namespace {

// Skew of the synthetic italic: the tangent of about 12 degrees.
constexpr double italicSkew = 0.21255657076835632;
// One quarter of the gradient tile; the tile holds it and its three mirrors.
constexpr gfx::Size tileQuarter{92, 102};

gfx::TextAlignment alignmentOf(int alignment) {
    switch (alignment) {
    case 0:
        return gfx::TextAlignment::Left;
    case 2:
        return gfx::TextAlignment::Right;
    default:
        return gfx::TextAlignment::Center;
    }
}

// Unit start and end of a gradient. Directions outside the four known ones run top to bottom, as the
// swatch list shows them.
std::pair<gfx::Point, gfx::Point> unitPoints(int orientation) {
    // With y growing downwards, 2 runs left to right, 3 from the bottom left corner to the top
    // right, and 4 from the top left to the bottom right.
    switch (orientation) {
    case 2:
        return {{0.0, 0.5}, {1.0, 0.5}};
    case 3:
        return {{0.0, 1.0}, {1.0, 0.0}};
    case 4:
        return {{0.0, 0.0}, {1.0, 1.0}};
    default:
        return {{0.5, 0.0}, {0.5, 1.0}};
    }
}

panels::GradientModel gradientOf(const TextColorModel& color) {
    panels::GradientModel gradient;
    std::tie(gradient.start, gradient.end) = unitPoints(color.orientation);
    // Three hexs land at 0, 0.5 and 1. The callers pass two or more, so the division by last is
    // never by zero.
    const auto last = color.hexs.size() - 1;
    for (std::size_t i = 0; i < color.hexs.size(); ++i) {
        // Exact ends, even steps between.
        gradient.locations.push_back(i == last ? 1.0 : double(i) / double(last));
        gradient.colors.push_back(foundation::ColorUtilities::fromHex(color.hexs[i]));
    }
    return gradient;
}

} // namespace

TextRenderData::TextRenderData(TextModel model)
    : TextRenderData(std::move(model), foundation::screenScale()) {}

// The font is built from the stored model, not from the moved parameter, so data has to be
// initialised before font.
TextRenderData::TextRenderData(TextModel model, double screenScale)
    : data(std::move(model)), font(gfx::Font::namedOrSystem(data.fontName, data.fontSize)) {
    makeAttributes(screenScale);
}

void TextRenderData::makeAttributes(double screenScale) {
    bgAlpha = data.background.alpha;
    if (data.background.color)
        bgColor = makeBackgroundFill(*data.background.color);
    title = data.title;
    alignment = data.align.alignment;
    textAlpha = data.text.alpha;
    textColor = makeColor(data.text.color, screenScale);
    attributes.foregroundColor = textColor;

    const auto style = data.align.style;
    if (style.contains(TextAlignStyleOptions::bold())) {
        // A family without a bold face keeps its font; the drawing's stroke still thickens it.
        if (auto bold = font.boldFont())
            font = *bold;
    }
    // Comes after the bold step, so the slant applies to the bold face where there is one.
    if (style.contains(TextAlignStyleOptions::italic()))
        font = font.withSkew(italicSkew).withSize(data.fontSize);
    // Copied only once bold and italic are settled; an earlier copy would lay out the text in the
    // plain font.
    attributes.font = font;
    attributes.underline = style.contains(TextAlignStyleOptions::underline());
    attributes.strikethrough = style.contains(TextAlignStyleOptions::strikethrough());
    attributes.kern = data.align.kern;
    attributes.paragraphStyle = {};
    attributes.paragraphStyle.alignment = alignmentOf(alignment);
    attributes.paragraphStyle.lineSpacing = data.align.lineSpacing;
    // Equal minimum and maximum pin the height of the lines, and glyphOffsetY later reads the
    // maximum to shift the glyphs.
    if (data.align.lineHeight) {
        attributes.paragraphStyle.minimumLineHeight = *data.align.lineHeight;
        attributes.paragraphStyle.maximumLineHeight = *data.align.lineHeight;
    }

    // Lengths follow the font size: at 40 points the padding is 20, an outline width of 0.1 gives
    // a border of 2, and a shadow offset of 0.5 gives 10. The blur does not follow it: 0.5 gives 5
    // at any size.
    const double pointSize = font.pointSize();
    padding = pointSize * 0.5;
    borderWidth = data.outline.width * pointSize * 0.5;
    // Left empty when the model has no outline colour, which makes drawOutline return at once.
    borderColor.reset();
    if (data.outline.color)
        borderColor = makeColor(*data.outline.color, screenScale);
    shadowAlpha = data.shadow.alpha;
    shadowBlur = data.shadow.blur * 10;
    shadowOffset = {data.shadow.offsetX * pointSize * 0.5, data.shadow.offsetY * pointSize * 0.5};
    shadowColor.reset();
    if (data.shadow.color)
        shadowColor = makeColor(*data.shadow.color, screenScale);
}

// No hexs, an unusable scale or a failed bitmap or image all fall back to white, so the caller
// gets a colour in each case.
gfx::Color TextRenderData::makeColor(const TextColorModel& color, double scale) {
    if (color.hexs.empty())
        return gfx::Color::white();
    if (color.hexs.size() == 1)
        return foundation::ColorUtilities::fromHex(color.hexs.front());

    const auto gradient = gradientOf(color);
    // The tile is two quarters wide and two high: at scale 2 that is 368 by 408 pixels.
    const int width = int(std::lround(2 * tileQuarter.width * scale));
    const int height = int(std::lround(2 * tileQuarter.height * scale));
    if (!(scale > 0) || width <= 0 || height <= 0)
        return gfx::Color::white();
    // In the drawing's own byte order: drawn in place, and the tile is BGRA either way.
    gfx::BitmapContext bitmap(width, height, gfx::BitmapContext::ByteLayout::BGRAPremultipliedFirst);
    if (!bitmap.isValid())
        return gfx::Color::white();
    auto& context = bitmap.context();
    context.scale(scale, scale);
    // The gradient and its mirrors across, down and both ways, so that the repeated tile has no seams.
    for (int mirror = 0; mirror < 4; ++mirror) {
        const bool across = mirror & 1;
        const bool down = mirror & 2;
        context.save();
        // Moving by the full tile and then flipping maps x to 184 - x, so the mirror fills 92 to
        // 184 and meets the plain quarter at 92 with the same colour. The clip is set after the
        // flip and thus in the quarter's own coordinates.
        context.translate(across ? 2 * tileQuarter.width : 0, down ? 2 * tileQuarter.height : 0);
        context.scale(across ? -1 : 1, down ? -1 : 1);
        context.clip(gfx::Rect{0, 0, tileQuarter.width, tileQuarter.height});
        gradient.draw(context, tileQuarter);
        context.restore();
    }
    auto image = bitmap.makeImage();
    if (!image)
        return gfx::Color::white();
    return gfx::Color::pattern(image->withScale(scale, image->orientation()));
}

TextRenderData::BackgroundFill TextRenderData::makeBackgroundFill(const TextColorModel& color) {
    if (color.hexs.empty())
        return gfx::Color::white();
    if (color.hexs.size() == 1)
        return foundation::ColorUtilities::fromHex(color.hexs.front());
    return gradientOf(color);
}

// Half the difference between the font's line height and the fixed one: 48 against 60 gives -6. A
// maximum of 0 means no fixed height and no shift.
double TextRenderData::glyphOffsetY(const gfx::TextAttributes& attributes) {
    const double maximum = attributes.paragraphStyle.maximumLineHeight;
    if (!attributes.font || !(maximum > 0))
        return 0;
    return (attributes.font->lineHeight() - maximum) / 2;
}

} // namespace text
