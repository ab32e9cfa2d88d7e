/*
 * Tells whether an adjustment has left its default and builds the starting list of twelve
 * adjustments, each set to its default value.
 */
#include <panels/AdjustModel.h>

#include <cmath>
#include <numbers>

namespace panels {

bool AdjustModel::isChanged() const {
    // Tint is judged by its two colours and intensities, not by `value`. The colours are compared
    // as text, so black written in any form but "000000" counts as a change.
    if (type == AdjustType::tint)
        return shadow.intensity != 0 || shadow.color != "000000" || highlight.intensity != 0 ||
               highlight.color != "FFFFFF";
    // A move of up to 1% of the range still counts as unchanged. Contrast spans 0.7 to 1.3, so the
    // threshold is 0.006: 1.005 is unchanged, 1.01 is changed.
    return std::abs(value - defaultValue) > std::abs(maxValue - minValue) / 100;
}

std::vector<AdjustModel> makeDefaultAdjustItems() {
    struct Row {
        AdjustType type;
        const char* imageName;
        const char* selectedImageName;
        const char* title;
        double minValue;
        double maxValue;
        double defaultValue;
        bool needColor;
    };
    constexpr double pi = std::numbers::pi;
    // The returned list keeps this order. Contrast, saturation, highlights and shadows rest at 1,
    // because AdjustFilter multiplies by the first two and subtracts 1 from the others; the
    // remaining rows rest at 0. Hue covers a full turn in radians.
    const Row rows[] = {
        {AdjustType::brightness, "adjust_brightness", nullptr, "lightness", -1, 1, 0, false},
        {AdjustType::contrast, "adjust_contrast", nullptr, "contrast", 0.7, 1.3, 1, false},
        {AdjustType::warmth, "adjust_warmth", nullptr, "warmth", -1, 1, 0, false},
        {AdjustType::saturation, "adjust_saturation", nullptr, "saturation", 0, 2, 1, false},
        {AdjustType::fade, "adjust_fade", "adjust_fade_s", "fade", 0, 1, 0, false},
        {AdjustType::highlights, "adjust_highlight", nullptr, "highlight", 0.25, 1.75, 1, false},
        {AdjustType::shadows, "adjust_shadow", nullptr, "shadow", 0.45, 1.55, 1, false},
        {AdjustType::tint, "adjust_tint", nullptr, "tint", 0, 1, 0, true},
        {AdjustType::hue, "adjust_hue", nullptr, "hue", -pi, pi, 0, false},
        {AdjustType::vignette, "adjust_vignette", nullptr, "vignette", 0, 1, 0, false},
        {AdjustType::sharpen, "adjust_sharpen", nullptr, "sharpen", 0, 0.71, 0, false},
        {AdjustType::grain, "adjust_grain", nullptr, "grain", 0, 0.04, 0, false},
    };
    std::vector<AdjustModel> items;
    for (const auto& row : rows) {
        AdjustModel item;
        item.type = row.type;
        item.imageName = row.imageName;
        // A null pointer must not be turned into a string, so only fade sets this;
        // AdjustSettingCell tints the plain icon when there is no selected one.
        if (row.selectedImageName)
            item.selectedImageName = row.selectedImageName;
        item.title = row.title;
        item.minValue = row.minValue;
        item.maxValue = row.maxValue;
        item.defaultValue = row.defaultValue;
        item.value = row.defaultValue;
        item.needColor = row.needColor;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace panels
