/*
 * Expands a compact preset into a full text style, supplying a value where the preset has none.
 * Text colour and shadow are filled in for every preset, while background and outline appear only
 * if the preset names a colour for them.
 */
#include <text/Style/TextStyleModel.h>

namespace text {

namespace {

constexpr const char* kWhite = "#FFFFFF";
constexpr double kPresetShadowAlpha = 0.5;
constexpr double kDefaultShadowBlur = 0.5;
constexpr double kShadowOffsetX = 0.1;
constexpr double kDefaultShadowOffsetY = 0.1;

panels::ColorModel presetColor(const std::string& hex) {
    panels::ColorModel color;
    color.hexs = std::vector<std::string>{hex};
    color.isPlaceholder = false;
    return color;
}

} // namespace

TextStyleModel TextStyleModel::preset(const InnerTextStyleModel& preset) {
    TextStyleModel style;
    style.textColor = TextColor{presetColor(preset.textColor.value_or(kWhite)), 1.0};
    if (preset.backgroundColor)
        style.backgroundColor = BackgroundColor{presetColor(*preset.backgroundColor), 1.0};
    if (preset.outlineColor)
        style.outline = Outline{presetColor(*preset.outlineColor), preset.outlineWidth.value_or(0)};
    // The shadow is present even without a colour, which lets TextStyleView::applyInnerTextStyle
    // read it unchecked. A preset with no shadow fields gives no colour, alpha 0.5, blur 0.5 and
    // offset (0.1, 0.1).
    style.shadow = Shadow{preset.shadowColor ? std::optional(presetColor(*preset.shadowColor)) : std::nullopt,
                          kPresetShadowAlpha, preset.shadowBlur.value_or(kDefaultShadowBlur),
                          gfx::Size{kShadowOffsetX, preset.shadowOffsetY.value_or(kDefaultShadowOffsetY)}};
    style.alignment = 1;
    style.bold = false;
    style.italic = false;
    style.wordSpace = 0;
    style.lineSpace = 0;
    return style;
}

} // namespace text
