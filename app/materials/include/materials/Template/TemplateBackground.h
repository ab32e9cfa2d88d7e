#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace materials {

// The canvas background of a template: colours when given, else a picture.
struct TemplateBackground {
    std::optional<std::string> id;
    // Inside the unpacked package.
    std::optional<std::string> image;
    // One colour fills; two or more make a top-to-bottom gradient of the first two.
    std::optional<std::vector<std::string>> colors;

    // Strict: throws core::json::DecodeError.
    static TemplateBackground fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const TemplateBackground&) const = default;
};

} // namespace materials
