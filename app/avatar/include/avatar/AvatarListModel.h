#pragma once

#include <materials/Template/TemplateListItemModel.h>

#include <optional>
#include <string>

namespace avatar {

// One style of the style sheet, made from a template list entry.
struct AvatarListModel {
    std::string styleName;
    std::string styleID;
    std::optional<std::string> categoryID;
    std::string prompt;
    // Address of the cover image.
    std::string cover;
    // Cover width ÷ height; 0 counts as 1 wherever a height is derived.
    double aspect{0};
    bool needFace{false};
    bool canEditPrompt{false};
    // The current style: selection border and recreate overlay.
    bool isSelected{false};
    // A generation for this style is under way.
    bool isLoading{false};
    bool isHairStyle{false};
    materials::TemplateListItemModel originalData;
};

} // namespace avatar
