#pragma once

#include <panels/BorderColorItemModel.h>
#include <panels/BorderSettingColorType.h>
#include <panels/BorderStyle.h>

#include <optional>
#include <string>
#include <vector>

namespace panels {

// One entry of the outline panel's style row. Its colours and width are the panel's working copy.
struct BorderSettingStyle {
    // The width an entry without one stands for.
    static constexpr double fallbackLineWidth = 0.3;

    std::optional<std::string> image;
    std::optional<BorderSettingColorType> colorType;
    std::optional<BorderColorItemModel> settingModel;
    std::optional<std::vector<std::string>> defaultColors;
    std::optional<std::vector<std::string>> colorFromPicker;
    std::optional<double> defaultLineWidth;
    // Absent only for the separator.
    std::optional<BorderStyle> borderStyle;

    double lineWidth() const { return defaultLineWidth.value_or(fallbackLineWidth); }

    // The panel frames the selected entry by these three only; colours and widths do not count.
    bool operator==(const BorderSettingStyle& other) const {
        return image == other.image && colorType == other.colorType && borderStyle == other.borderStyle;
    }

    // The panel's seven entries in cell order: none, separator, single, dash, neon, dual, polygons.
    static std::vector<BorderSettingStyle> makeDefaultStyles();
};

} // namespace panels
