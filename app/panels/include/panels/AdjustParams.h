#pragma once

#include <panels/ColorTint.h>

#include <core/Json.h>

#include <map>
#include <string>
#include <variant>

namespace panels {

// The colour adjustments of one layer. A record equal to the default one adjusts nothing.
struct AdjustParams {
    double brightness{0};
    double contrast{1};
    double warmth{0};
    double saturation{1};
    double fade{0};
    double highlights{1};
    double shadows{1};
    ColorTint shadowsTint{0, "FFFFFF"};
    ColorTint highlightsTint{0, "000000"};
    double hue{0};
    double vignette{0};
    double sharpen{0};
    double grain{0};

    using Parameter = std::variant<double, std::array<unsigned char, 16>>;
    // The thirteen named values the adjust stage reads; the tints as their 16-byte data.
    std::map<std::string, Parameter> parameters() const;

    // All thirteen keys, in declaration order.
    core::json::Json toJson() const;
    // Every key is required: a missing key or a value of the wrong kind fails the whole record.
    static AdjustParams fromJson(const core::json::Json& json);

    bool operator==(const AdjustParams&) const = default;
};

} // namespace panels
