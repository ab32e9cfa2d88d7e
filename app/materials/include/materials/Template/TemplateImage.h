#pragma once

#include <materials/Template/TemplateBorder.h>
#include <materials/Template/TemplateFilter.h>
#include <materials/Template/TemplateShadow.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace materials {

// The picture of a template item.
struct TemplateImage {
    // Inside the unpacked package; absent or unreadable: the item is left out.
    std::optional<std::string> path;
    // Cartoon style for the user's replacement of a subject placeholder; blank: none.
    std::optional<std::string> cartoon;
    std::optional<TemplateBorder> border;
    std::optional<TemplateShadow> shadow;
    std::optional<TemplateFilter> filter;

    // Strict: throws core::json::DecodeError.
    static TemplateImage fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const TemplateImage&) const = default;
};

} // namespace materials
