#pragma once

#include <materials/Background/CutoutBGCategory.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace materials {

// The background list: the picture backgrounds of the editor's background panel by category. Every key
// is optional; a value of the wrong type fails the whole document.
struct CutoutBGModel {
    std::optional<double> version;
    std::optional<std::vector<CutoutBGCategory>> category;

    // Strict: throws core::json::DecodeError.
    static CutoutBGModel fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const CutoutBGModel&) const = default;
};

} // namespace materials
