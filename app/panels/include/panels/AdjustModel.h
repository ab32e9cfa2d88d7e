#pragma once

#include <panels/AdjustType.h>
#include <panels/ColorTint.h>

#include <optional>
#include <string>
#include <vector>

namespace panels {

// One row of the adjust panel: a slider over one adjustment, or the tint row (both tints).
struct AdjustModel {
    AdjustType type{AdjustType::brightness};
    std::string imageName;
    std::optional<std::string> selectedImageName;
    // Localisation key of the label.
    std::string title;
    double minValue{0};
    double maxValue{1};
    double defaultValue{0};
    double value{0};
    bool isSelected{false};
    // Selecting the row opens the tint panel.
    bool needColor{false};
    ColorTint shadow{0, "000000"};
    ColorTint highlight{0, "FFFFFF"};

    // Visibly moved from neutral: beyond a hundredth of the slider's span, or for the tint row any
    // tint other than the row's own defaults (exact colour strings).
    bool isChanged() const;

    bool operator==(const AdjustModel&) const = default;
};

// The twelve rows of the adjust panel in panel order, each at its default and not selected.
std::vector<AdjustModel> makeDefaultAdjustItems();

} // namespace panels
