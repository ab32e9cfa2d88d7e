#pragma once

#include <optional>
#include <string_view>

namespace cutout {

// The tools of the cutout screen's bottom strip, in strip order (left to right by raw value).
enum class CutoutMenuType : int {
    unknown = 0, // no tool chosen yet
    precise = 1,
    ai = 2,
    eraser = 3,
    repair = 4,
    magic = 5,
    auto_ = 6,
    smooth = 7,
    lasso = 8,
    shape = 9,
};

// The tool of a raw value; none outside 0...9.
constexpr std::optional<CutoutMenuType> cutoutMenuTypeFromRaw(int raw) {
    if (raw < 0 || raw > 9)
        return std::nullopt;
    return static_cast<CutoutMenuType>(raw);
}

constexpr int rawValue(CutoutMenuType type) {
    return static_cast<int>(type);
}

// The strings key of the tool's title ("text_eraser", ...); empty for unknown.
std::string_view titleKey(CutoutMenuType type);
// The name of the tool's icon image ("cutout_eraser", ...); empty for unknown.
std::string_view iconImageName(CutoutMenuType type);

} // namespace cutout
