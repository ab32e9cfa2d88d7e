/*
 * Converts the root of the background list to and from JSON, handing each category's decoding on
 * to CutoutBGCategory; version and category list may both be absent.
 */
#include <materials/Background/CutoutBGModel.h>

#include "../JsonEncoding.h"

namespace materials {

CutoutBGModel CutoutBGModel::fromJson(const nlohmann::json& value) {
    return CutoutBGModel{core::json::optionalField<double>(value, "version"),
                         core::json::optionalField<std::vector<CutoutBGCategory>>(value, "category")};
}

nlohmann::json CutoutBGModel::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "version", version);
    encoding::put(object, "category", category);
    return object;
}

} // namespace materials
