/*
 * Converts a background category to and from JSON; both members are optional, so a key that was
 * absent on reading is left out again on writing.
 */
#include <materials/Background/CutoutBGCategory.h>

#include "../JsonEncoding.h"

namespace materials {

CutoutBGCategory CutoutBGCategory::fromJson(const nlohmann::json& value) {
    return CutoutBGCategory{core::json::optionalField<TitleMap>(value, "titleMap"),
                            core::json::optionalField<std::vector<CutoutBGItem>>(value, "items")};
}

nlohmann::json CutoutBGCategory::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "titleMap", titleMap);
    encoding::put(object, "items", items);
    return object;
}

} // namespace materials
