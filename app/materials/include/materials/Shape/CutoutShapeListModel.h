#pragma once

#include <materials/Shape/CutoutShapeItemModel.h>

#include <gfx/Size.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace materials {

// One category of the shape list.
struct CutoutShapeListModel {
    // The title in `language`, else the English one (an English "Basic" shows as the app's "text_basic").
    std::string title;
    // The title's cell in the shape menu's category strip: its measured width rounded up × 28.
    gfx::Size titleSize;
    // Sorted by `order`; shapes of equal order keep the file order.
    std::vector<CutoutShapeItemModel> items;

    // Mapped, not decoded: a value of the wrong type leaves the default. `language` is the app's display
    // language code (foundation::LanguageUtil::currentLanguage()).
    static CutoutShapeListModel map(const nlohmann::json& object, const std::optional<std::string>& language);

    bool operator==(const CutoutShapeListModel&) const = default;
};

} // namespace materials
