#pragma once

#include <materials/Template/TemplateBackground.h>
#include <materials/Template/TemplateItem.h>

#include <core/Expected.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace materials {

// A template document ("default.json" of an unpacked package): a width × height rectangle of document
// units with its origin in the centre, a background and layers, the first at the bottom.
struct TemplateConfig {
    double width{0};
    double height{0};
    std::optional<std::string> name;
    std::optional<std::vector<TemplateItem>> items;
    std::optional<TemplateBackground> background;

    // The whole document or nothing: any fault anywhere logs one error line and fails with "parse", the
    // message saying what is wrong and where. Sizes are not checked here; the editor judges them.
    static core::Expected<TemplateConfig> decode(std::string_view bytes);

    // Strict: throws core::json::DecodeError.
    static TemplateConfig fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    bool operator==(const TemplateConfig&) const = default;
};

} // namespace materials
