/*
 * Translates effect class names into render filter names by a short linear table search.
 */
#include <materials/Filter/EffectFilterName.h>

#include <array>
#include <utility>

namespace materials {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kRenderFilters{{
    {"GPUColorTintFilter", "colorTint"},
    {"GPUBadTVFilter", "badTV"},
    {"GPUImageSepiaFilter", "sepia"},
    {"GPUImageGrayscaleFilter", "grayscale"},
    {"GPUImageMonochromeFilter", "monochrome"},
    {"GPUImageSaturationFilter", "saturation"},
}};

} // namespace

// A name missing from the table is returned unchanged, not dropped: "GPUBadTVFilter" gives
// "badTV", while "sepia" stays "sepia". Only an absent name gives nothing.
std::optional<std::string> effectFilterName(std::optional<std::string_view> effectClassName) {
    if (!effectClassName)
        return std::nullopt;
    for (const auto& [effect, filter] : kRenderFilters) {
        if (effect == *effectClassName)
            return std::string(filter);
    }
    return std::string(*effectClassName);
}

} // namespace materials
