#pragma once

#include <core/Json.h>

#include <gfx/Point.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace panels {

// One entry of the built-in colour list: a colour, a gradient of two or more colours, a named image, a
// divider or the eyedropper. Every field may be absent.
struct ColorModel {
    // Hex colours: one is a solid colour, more a gradient with evenly spaced stops.
    std::optional<std::vector<std::string>> hexs;
    std::optional<std::string> image;
    std::optional<std::string> name;
    // Gradient direction code (see gradientPoints()).
    std::optional<int> orientation;
    // A divider in the colour row, not a colour.
    std::optional<bool> isPlaceholder;
    // Stands for the eyedropper.
    std::optional<bool> isPicker;

    // The app's list ("colors.json" in the main bundle), read anew each time. Empty when the file is
    // missing or unreadable, and (logged) when it does not decode.
    static std::vector<ColorModel> loadFromLocal();
    // The same from a given file.
    static std::vector<ColorModel> load(const std::filesystem::path& file);

    // The unit start and end points (y down) for `orientation`: 2 left to right, 3 bottom-left to
    // top-right, 4 top-left to bottom-right, anything else top to bottom.
    std::pair<gfx::Point, gfx::Point> gradientPoints() const;
    // Same colours, compared as upper-case text in order, and the same orientation; the rest is ignored.
    bool isSameColor(const ColorModel& other) const;

    // Writes only the fields that are set.
    core::json::Json toJson() const;
    static ColorModel fromJson(const core::json::Json& json);

    bool operator==(const ColorModel&) const = default;
};

} // namespace panels
