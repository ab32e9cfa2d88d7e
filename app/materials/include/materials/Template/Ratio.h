#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace materials {

// The aspect of a template entry.
struct Ratio {
    double width{0};
    double height{0};
    // The canvas aspect option whose localised title equals it.
    std::optional<std::string> name;

    // Strict: throws core::json::DecodeError.
    static Ratio fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const Ratio&) const = default;
};

} // namespace materials
