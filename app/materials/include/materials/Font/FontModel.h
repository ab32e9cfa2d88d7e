#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace materials {

// One entry of the font list, also the font of a template's text. Every key is optional; a font with
// "activeType" -1 needs no download and is named by its "packageID".
struct FontModel {
    std::optional<std::int64_t> activeType;
    // Language code; the font page offers the user's language first.
    std::optional<std::string> fontLocale;
    // Preview picture, relative to the resource host.
    std::optional<std::string> editTabUrl;
    std::optional<std::string> packageID;
    // PostScript name.
    std::optional<std::string> fontName;
    // The font file, relative to the resource host; it lands at that path under the documents folder.
    std::optional<std::string> packageURL;

    // Strict: throws core::json::DecodeError.
    static FontModel fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    // The resource host followed by the percent-encoded preview path; always taken as relative.
    std::optional<std::string> fullEditTabURL() const;

    bool operator==(const FontModel&) const = default;
};

} // namespace materials
