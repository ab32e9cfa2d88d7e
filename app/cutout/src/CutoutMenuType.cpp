/*
 * Looks up the title key and icon name of a tool in one table.
 */
#include <cutout/CutoutMenuType.h>

#include <array>

namespace cutout {

namespace {

struct ToolNames {
    std::string_view titleKey;
    std::string_view iconName;
};

// The row number is the tool's raw value, so the rows must stay in the order of the enum.
constexpr std::array<ToolNames, 10> toolNames{{
    {"", ""},
    {"text_precise", "cutout_precise"},
    {"text_ai", "cutout_ai"},
    {"text_eraser", "cutout_eraser"},
    {"text_repair", "cutout_repair"},
    {"text_magic", "cutout_magic"},
    {"text_auto", "cutout_auto"},
    {"text_smooth", "cutout_smooth"},
    {"text_lasso", "cutout_lasso"},
    {"text_shape", "cutout_shape"},
}};

// A value outside the table falls back to the empty row 0: raw 3 gives the eraser's names, raw 12
// gives empty ones.
const ToolNames& namesOf(CutoutMenuType type) {
    const int raw = rawValue(type);
    return toolNames[raw >= 0 && raw < static_cast<int>(toolNames.size()) ? raw : 0];
}

} // namespace

std::string_view titleKey(CutoutMenuType type) {
    return namesOf(type).titleKey;
}

std::string_view iconImageName(CutoutMenuType type) {
    return namesOf(type).iconName;
}

} // namespace cutout
