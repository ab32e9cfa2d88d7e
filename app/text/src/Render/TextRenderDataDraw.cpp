#include <text/Render/TextRenderData.h>

#include <text/Render/FloatInterpFunc.h>

#include <gfx/BlendMode.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/LineStyle.h>
#include <gfx/Path.h>
#include <gfx/TextDrawingMode.h>
#include <gfx/TextLayout.h>

#include <cmath>

namespace text {

namespace {

constexpr double cornerRadius = 4;

bool isSolid(const gfx::Color& color) {
    return color.kind() == gfx::Color::Kind::Rgb || color.kind() == gfx::Color::Kind::Grey;
}

// Whether every pixel the colour paints is surely opaque: a solid colour's alpha, a pattern's tile read
// whole (a colour that changes with the appearance: no).
bool isOpaque(const gfx::Color& color) {
    if (isSolid(color))
        return color.alpha() >= 1;
    if (color.kind() != gfx::Color::Kind::Pattern)
        return false;
    const auto& tile = color.patternImage();
    if (!tile || !(color.components().alpha >= 1) || tile->format() != gfx::Image::Format::BGRA8Premultiplied)
        return false;
    const auto pixels = tile->pixels();
    for (int row = 0; row < tile->pixelHeight(); ++row) {
        const auto* p = pixels.data() + std::size_t(row) * tile->bytesPerRow();
        for (int column = 0; column < tile->pixelWidth(); ++column)
            if (p[column * 4 + 3] != 255)
                return false;
    }
    return true;
}

} // namespace

void TextRenderData::draw(gfx::Context& context, bool flipped, const gfx::Rect& rect, double layerScale,
                          double angle, double outputScale, const gfx::TextLayout& layout) const {
    context.clip(gfx::Path::roundedRect(rect, cornerRadius / layerScale));

    if (bgColor && bgAlpha > 0) {
        context.save();
        context.setAlpha(bgAlpha);
        if (const auto* solid = std::get_if<gfx::Color>(&*bgColor)) {
            // One fill: a layer around it would composite the same colour at the same alpha.
            context.setFillColor(*solid);
            context.fillRect(rect);
        } else {
            context.beginTransparencyLayer();
            context.translate(rect.x(), rect.y());
            std::get<panels::GradientModel>(*bgColor).draw(context, rect.size);
            context.endTransparencyLayer();
        }
        context.restore();
    }

    drawShadow(context, flipped, rect, layerScale * outputScale, angle, layout);
    drawOutline(context, layout);
    drawFill(context, layout);
}

void TextRenderData::drawGlyphs(gfx::Context& context, const gfx::TextLayout& layout,
                                const gfx::Color& color) const {
    context.translate(padding, padding);
    layout.draw(context, {0, glyphOffsetY(attributes)}, color);
}

void TextRenderData::drawShadow(gfx::Context& context, bool flipped, const gfx::Rect& rect, double scale,
                                double angle, const gfx::TextLayout& layout) const {
    if (!shadowColor || !(shadowAlpha > 0))
        return;
    const double w = shadowOffset.width;
    const double h = shadowOffset.height;
    const double x = (std::cos(angle) * w - std::sin(angle) * h) * scale;
    double y = (std::sin(angle) * w + std::cos(angle) * h) * scale;
    if (flipped)
        y = -y;
    const gfx::Color tint = shadowColor->withAlphaComponent(shadowColor->alpha() * textAlpha);
    if (isSolid(tint) && tint.alpha() >= 1 && isOpaque(textColor)) {
        // An opaque tint over opaque glyphs: glyphs and shadow drawn in the tint cover what the layer
        // below covers (glyphs over their shadow), so they give its pixels without the layer and the
        // recolouring over the whole rectangle.
        context.save();
        context.setAlpha(shadowAlpha);
        context.setShadow({x, y}, shadowBlur * scale, tint);
        drawGlyphs(context, layout, tint);
        context.restore();
        return;
    }
    context.save();
    context.setAlpha(shadowAlpha);
    context.beginTransparencyLayer();
    context.save();
    context.setShadow({x, y}, shadowBlur * scale, gfx::Color::black());
    drawGlyphs(context, layout, textColor);
    context.restore();
    // Everything in the layer (glyphs and their shadow) takes the shadow colour, keeping its coverage.
    context.save();
    context.setBlendMode(gfx::BlendMode::SourceIn);
    context.setFillColor(tint);
    context.fillRect(rect);
    context.restore();
    context.endTransparencyLayer();
    context.restore();
}

void TextRenderData::drawOutline(gfx::Context& context, const gfx::TextLayout& layout) const {
    if (!borderColor || !(borderWidth > 0))
        return;
    // Straight onto the target, without a layer: the strokes are one colour at full alpha, and over is
    // associative, so a layer composited over would give the same pixels (up to rounding).
    context.save();
    context.setLineJoin(gfx::LineJoin::Round);
    double width = borderWidth;
    if (data.align.style.contains(TextAlignStyleOptions::bold()))
        width += FloatInterpFunc::value(font.pointSize()) * font.pointSize();
    context.setLineWidth(width);
    context.setTextDrawingMode(gfx::TextDrawingMode::Stroke);
    context.setStrokeColor(*borderColor);
    drawGlyphs(context, layout, *borderColor);
    context.restore();
}

void TextRenderData::drawFill(gfx::Context& context, const gfx::TextLayout& layout) const {
    if (!(textAlpha > 0))
        return;
    context.save();
    // A translucent fill goes through a layer, so that where glyphs (or a bold fill and its stroke)
    // overlap the alpha applies once; an opaque one goes straight onto the target (same pixels, up to
    // rounding).
    const bool layer = textAlpha < 1;
    if (layer) {
        context.setAlpha(textAlpha);
        context.beginTransparencyLayer();
    }
    if (data.align.style.contains(TextAlignStyleOptions::bold())) {
        // Synthetic bold: the glyphs are also stroked in their own colour.
        context.setLineJoin(gfx::LineJoin::Round);
        context.setLineCap(gfx::LineCap::Round);
        context.setLineWidth(FloatInterpFunc::value(font.pointSize()) * font.pointSize());
        context.setTextDrawingMode(gfx::TextDrawingMode::FillStroke);
    }
    drawGlyphs(context, layout, textColor);
    if (layer)
        context.endTransparencyLayer();
    context.restore();
}

} // namespace text
