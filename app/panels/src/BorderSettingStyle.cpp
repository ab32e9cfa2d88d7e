/*
 * Builds the default border styles in a fixed order: a clear entry, a default-constructed one,
 * then five presets whose image, colour type, colours, width and style are filled in by a small
 * helper.
 */
#include <panels/BorderSettingStyle.h>

namespace panels {

std::vector<BorderSettingStyle> BorderSettingStyle::makeDefaultStyles() {
    using Colors = std::vector<std::string>;
    auto entry = [](const char* image, BorderSettingColorType colorType, Colors colors, double width,
                    BorderStyle style) {
        BorderSettingStyle item;
        item.image = image;
        item.colorType = colorType;
        item.defaultColors = std::move(colors);
        item.defaultLineWidth = width;
        item.borderStyle = style;
        return item;
    };
    // Only the image and style are set; the other fields keep their defaults.
    BorderSettingStyle none;
    none.image = "edit_text_color_none";
    none.borderStyle = BorderStyle::clear;
    // The neon preset repeats one colour, so a gradient built from it is uniform.
    return {
        none,
        BorderSettingStyle{},
        entry("outline_1", BorderSettingColorType::normal, {"#FFFFFF"}, 0.3, BorderStyle::single),
        entry("outline_2", BorderSettingColorType::normal, {"#FFFFFF"}, 0.3, BorderStyle::dash),
        entry("outline_3", BorderSettingColorType::neon, {"#D460C5", "#D460C5"}, 0.3, BorderStyle::neon),
        entry("outline_4", BorderSettingColorType::dual, {"#B45CFF", "#79DBFF"}, 1.0, BorderStyle::dual),
        entry("outline_5", BorderSettingColorType::normal, {"#FFFFFF"}, 0.3, BorderStyle::polygons),
    };
}

} // namespace panels
