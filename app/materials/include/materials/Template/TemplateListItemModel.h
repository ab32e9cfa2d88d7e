#pragma once

#include <materials/Template/Ratio.h>
#include <materials/Template/ThumbnailIcon.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace materials {

// One entry of the template list: a template, a feature tile or an AI style. Paths hold a full address
// or a path relative to the resource host.
struct TemplateListItemModel {
    std::string id;
    std::optional<std::string> name;
    // Key of the title in the app's strings; preferred over `name`.
    std::optional<std::string> localizableNameKey;
    std::optional<bool> hideBorder;
    Ratio ratio;
    std::optional<std::string> minVersion;
    std::optional<std::string> maxVersion;
    // 1: opening it on an app older than `minVersion` asks the user to update.
    std::optional<std::int64_t> notSupportAction;
    // 1: a cartoon template.
    std::optional<std::int64_t> type;
    // A feature the entry opens instead of the editor.
    std::optional<std::string> router;
    std::optional<bool> isKits;
    ThumbnailIcon thumbnail;
    // A picture of the app's own resources shown instead of the thumbnail.
    std::optional<std::string> localThumbnail;
    std::optional<std::string> animation;
    // The template package (a ZIP archive named "assets….zip"); absent or blank: an empty canvas.
    std::optional<std::string> resourcePath;
    std::optional<std::vector<std::string>> fonts;
    std::optional<std::vector<std::string>> filters;
    // True: the tile shows the "try" badge until the feature it opens is first used.
    std::optional<bool> showTryIcon;
    std::optional<bool> showNewIcon;
    std::optional<bool> showFullScreenAd;
    // False: not on the home screen.
    std::optional<bool> showInHome;
    std::optional<std::string> styleID;
    std::optional<std::string> prompt;
    // Set by loading from the category's type.
    std::optional<bool> isHairStyle;
    std::optional<bool> needFace;
    std::optional<bool> canEditPrompt;
    // The animation of a home cover tile.
    std::optional<std::string> cover;
    std::optional<std::string> targetID;
    // Set by loading to the category's id.
    std::optional<std::string> categoryID;
    std::optional<bool> ignoreCache;

    // Strict: throws core::json::DecodeError.
    static TemplateListItemModel fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    // The tile picture's address: the "home" pictures when `isHome` and the entry has them, else "list";
    // of those "dark" when `isDark` and present, else "light".
    std::string thumbnailURL(bool isDark, bool isHome) const;
    std::optional<std::string> fullResourceURL() const;
    // The downloaded template package, when it is there: a full address's path, or the relative path, under
    // the documents folder.
    std::optional<std::filesystem::path> localResourceURL() const;
    std::optional<std::string> fullAnimationURL() const;
    std::optional<std::string> fullCoverURL() const;

    bool operator==(const TemplateListItemModel&) const = default;
};

} // namespace materials
