#pragma once

#include <materials/Filter/FilterModel.h>

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace materials {

// The filter list: the filters of the editor's filter panel, in panel order. "items" is required; one
// fault in any entry fails the whole document.
struct FilterConfigModel {
    std::vector<FilterModel> items;

    // Strict: throws core::json::DecodeError.
    static FilterConfigModel fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const FilterConfigModel&) const = default;
};

} // namespace materials
