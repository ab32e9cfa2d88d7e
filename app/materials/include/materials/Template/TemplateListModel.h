#pragma once

#include <materials/Template/TemplateListItemModel.h>

#include <core/Expected.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace materials {

// One category of the template list, a JSON array of these published on the resource host, kept as
// "template.json" in the configuration folder and built into the app as "ios_template_packs.json".
struct TemplateListModel {
    // The title when no translation applies.
    std::string name;
    // Titles by language code.
    std::optional<std::map<std::string, std::string>> localizable;
    std::string id;
    std::optional<std::string> tabIcon;
    // True: tiles carry the entry's title under the picture.
    std::optional<bool> showTitle;
    std::optional<bool> showSectionTitle;
    // True with exactly three entries: one large tile beside two stacked small ones.
    std::optional<bool> followLayout;
    // Tile height on the home screen (100 when absent).
    std::optional<double> rowHeight;
    // Where the category is shown; absent or empty: everywhere.
    std::optional<std::vector<std::string>> countries;
    // Where it is hidden.
    std::optional<std::vector<std::string>> countriesNotIncluded;
    std::optional<bool> onlyInHome;
    // False: the section header has no "more" button.
    std::optional<bool> showMoreIcon;
    // True: entries keep the file order; otherwise loading shuffles them.
    std::optional<bool> fixedSort;
    // The category's index among the categories, 0 first.
    std::optional<std::int64_t> fixedPosition;
    std::vector<TemplateListItemModel> templates;
    // Feature tiles shown instead of the templates.
    std::optional<std::vector<TemplateListItemModel>> covers;
    std::optional<std::string> minVersion;
    std::optional<std::string> maxVersion;
    std::optional<double> minimumColumnSpacing;
    std::optional<double> maximumColumnSpacing;
    // "hairstyle", "avatar" or absent (templates).
    std::optional<std::string> type;

    // Strict: throws core::json::DecodeError.
    static TemplateListModel fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    // A whole list file: one missing key or wrong type anywhere fails it, with the path of the fault.
    static core::Expected<std::vector<TemplateListModel>> decodeList(std::string_view bytes);
    static std::string encodeList(const std::vector<TemplateListModel>& lists);

    std::optional<std::string> fullTabIconURL() const;
    // The title in `language` ("en" when none): its translation under the code, else under the code's
    // alias (foundation::LanguageUtil::languageAliases()), else `name`.
    std::string localizedName(const std::optional<std::string>& language) const;
    // Whether the home screen's section header has a "more" button.
    bool showsMoreButton() const { return showMoreIcon.value_or(true); }

    bool operator==(const TemplateListModel&) const = default;
};

} // namespace materials
