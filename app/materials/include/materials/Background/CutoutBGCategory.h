/*
 * Carries one category between its JSON form and the background list, as a plain value compared
 * member by member.
 */
#pragma once

#include <materials/Background/CutoutBGItem.h>
#include <materials/TitleMap.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace materials {

// One section of picture backgrounds.
struct CutoutBGCategory {
    std::optional<TitleMap> titleMap;
    // Unset is not the same as empty: the two compare unequal.
    std::optional<std::vector<CutoutBGItem>> items;

    // Strict: throws core::json::DecodeError.
    static CutoutBGCategory fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const CutoutBGCategory&) const = default;
};

} // namespace materials
