/*
 * Converts the filter list's root object to and from JSON; "items" is required, so a document
 * without it fails to decode.
 */
#include <materials/Filter/FilterConfigModel.h>

#include "../JsonEncoding.h"

namespace materials {

FilterConfigModel FilterConfigModel::fromJson(const nlohmann::json& value) {
    return FilterConfigModel{core::json::field<std::vector<FilterModel>>(value, "items")};
}

nlohmann::json FilterConfigModel::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "items", items);
    return object;
}

} // namespace materials
