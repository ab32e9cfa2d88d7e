#pragma once

#include <core/Json.h>

#include <array>
#include <string>

namespace panels {

// A tint of the shadows or highlights: a colour as six hex digits (RRGGBB, no "#") and a strength.
struct ColorTint {
    float intensity{0};
    std::string color;

    // Red, green, blue (0...1) and intensity, as the adjust stage receives them: four floats.
    std::array<float, 4> components() const;
    // The same as 16 bytes in native byte order.
    std::array<unsigned char, 16> data() const;

    core::json::Json toJson() const;
    // Both keys required.
    static ColorTint fromJson(const core::json::Json& json);

    bool operator==(const ColorTint&) const = default;
};

} // namespace panels
