/*
 * Describes one template category, with its templates, covers, layout hints and the limits on
 * where it is shown. decodeList and encodeList convert whole lists between bytes and models, and
 * fromJson and toJson handle a single category. The country, version and position fields are only
 * stored here; arrangeTemplateLists applies them. The name to display is chosen by localizedName
 * from the translations, with the plain name as the last resort.
 */
#include <materials/Template/TemplateListModel.h>

#include <materials/ListLimits.h>
#include <materials/ResourceURL.h>

#include "../JsonEncoding.h"

#include <foundation/LanguageUtil.h>

namespace materials {

using core::json::field;
using core::json::optionalField;

// The name, id and templates are required, though the templates array may be empty. Such a
// category can still be shown if it has covers that fit the app version.
TemplateListModel TemplateListModel::fromJson(const nlohmann::json& value) {
    TemplateListModel list;
    list.name = field<std::string>(value, "name");
    list.localizable = optionalField<std::map<std::string, std::string>>(value, "localizable");
    list.id = field<std::string>(value, "id");
    list.tabIcon = optionalField<std::string>(value, "tabIcon");
    list.showTitle = optionalField<bool>(value, "showTitle");
    list.showSectionTitle = optionalField<bool>(value, "showSectionTitle");
    list.followLayout = optionalField<bool>(value, "followLayout");
    list.rowHeight = optionalField<double>(value, "rowHeight");
    list.countries = optionalField<std::vector<std::string>>(value, "countries");
    list.countriesNotIncluded = optionalField<std::vector<std::string>>(value, "countriesNotIncluded");
    list.onlyInHome = optionalField<bool>(value, "onlyInHome");
    // When this is missing, arrangeTemplateLists treats it as false and shuffles the templates.
    list.showMoreIcon = optionalField<bool>(value, "showMoreIcon");
    list.fixedSort = optionalField<bool>(value, "fixedSort");
    // Missing and 0 mean different things: without a position the category keeps its place in the
    // input order, while 0 puts it at the front.
    list.fixedPosition = optionalField<std::int64_t>(value, "fixedPosition");
    list.templates = field<std::vector<TemplateListItemModel>>(value, "templates");
    list.covers = optionalField<std::vector<TemplateListItemModel>>(value, "covers");
    list.minVersion = optionalField<std::string>(value, "minVersion");
    list.maxVersion = optionalField<std::string>(value, "maxVersion");
    list.minimumColumnSpacing = optionalField<double>(value, "minimumColumnSpacing");
    list.maximumColumnSpacing = optionalField<double>(value, "maximumColumnSpacing");
    list.type = optionalField<std::string>(value, "type");
    return list;
}

// Uses the same member names as fromJson, so that a list encoded with encodeList can be read again
// by decodeList.
nlohmann::json TemplateListModel::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    encoding::put(object, "name", name);
    encoding::put(object, "localizable", localizable);
    encoding::put(object, "id", id);
    encoding::put(object, "tabIcon", tabIcon);
    encoding::put(object, "showTitle", showTitle);
    encoding::put(object, "showSectionTitle", showSectionTitle);
    encoding::put(object, "followLayout", followLayout);
    encoding::put(object, "rowHeight", rowHeight);
    encoding::put(object, "countries", countries);
    encoding::put(object, "countriesNotIncluded", countriesNotIncluded);
    encoding::put(object, "onlyInHome", onlyInHome);
    encoding::put(object, "showMoreIcon", showMoreIcon);
    encoding::put(object, "fixedSort", fixedSort);
    encoding::put(object, "fixedPosition", fixedPosition);
    encoding::put(object, "templates", templates);
    encoding::put(object, "covers", covers);
    encoding::put(object, "minVersion", minVersion);
    encoding::put(object, "maxVersion", maxVersion);
    encoding::put(object, "minimumColumnSpacing", minimumColumnSpacing);
    encoding::put(object, "maximumColumnSpacing", maximumColumnSpacing);
    encoding::put(object, "type", type);
    return object;
}

// A DecodeError from parsing or from a field turns the whole result into a "parse" failure, and no
// partial list is returned. Nothing is logged here; TemplateListHandler logs the message together
// with the name of the copy it came from.
core::Expected<std::vector<TemplateListModel>> TemplateListModel::decodeList(std::string_view bytes) {
    try {
        return core::json::decode<std::vector<TemplateListModel>>(ListLimits::parse(bytes));
    } catch (const core::json::DecodeError& error) {
        return core::failure("parse", error.what());
    }
}

std::string TemplateListModel::encodeList(const std::vector<TemplateListModel>& lists) {
    // dump without arguments writes compact JSON, with no line breaks or indentation.
    return encoding::value(lists).dump();
}

std::optional<std::string> TemplateListModel::fullTabIconURL() const {
    if (!tabIcon)
        return std::nullopt;
    return resourceURL(*tabIcon);
}

// Tries the exact language code, then its alias, then falls back to name. A language without a
// translation gets name even when an "en" entry exists, since "en" is used only when no language
// is given.
std::string TemplateListModel::localizedName(const std::optional<std::string>& language) const {
    if (localizable && !localizable->empty()) {
        std::string code = language.value_or("en");
        if (auto found = localizable->find(code); found != localizable->end())
            return found->second;
        const auto& aliases = foundation::LanguageUtil::languageAliases();
        auto alias = aliases.find(code);
        // Without an alias the code stands for itself, so the second lookup repeats the first and
        // misses again, which leads to the plain name.
        const std::string& resourceCode = alias == aliases.end() ? code : alias->second;
        if (auto found = localizable->find(resourceCode); found != localizable->end())
            return found->second;
    }
    return name;
}

} // namespace materials
