#pragma once

#include <foundation/CanvasSetting.h>

namespace editor {

// The canvas aspect: the content's own aspect and the choice in force.
struct EditAspectSetting {
    // Width ÷ height of what the editor was opened with.
    double originalAspect{1};
    foundation::CanvasSetting aspectSetting{
        0.5, std::nullopt, std::nullopt, nullptr, foundation::CanvasSettingType::original, std::nullopt};

    // Width ÷ height of the canvas: the custom value of a choice that has one, except for fixed ratios.
    double aspect() const {
        if (aspectSetting.type == foundation::CanvasSettingType::value || !aspectSetting.customValue)
            return aspectSetting.layoutAspect;
        return *aspectSetting.customValue;
    }

    bool operator==(const EditAspectSetting& other) const {
        return originalAspect == other.originalAspect && aspectSetting == other.aspectSetting;
    }
};

} // namespace editor
