/*
 * Fills the checked list of the language setting and applies the language the user picks. Row
 * titles and check marks both rest on displayName, which looks a code up in the language
 * configuration.
 */
#include <home/Settings/LanguageController.h>

#include <foundation/LanguageUtil.h>

#include <core/NotificationCenter.h>

namespace home {

namespace {

using foundation::LanguageUtil;

} // namespace

// The rows are language codes, which serve both as keys into the configuration and as the value
// that choose stores.
LanguageController::LanguageController()
    : ListCheckController({"en", "ru", "ja", "zh-Hans", "zh-Hant", "pt-PT", "de", "tr", "fr", "id", "es",
                           "vi", "ko", "ar", "it", "th"}) {}

LanguageController::~LanguageController() = default;

// Gives an empty string when the configuration, the code's entry or its text is missing; isChecked
// reads that as having no name.
std::string LanguageController::displayName(const std::string& code) {
    const auto names = LanguageUtil::languageConfig();
    if (!names)
        return {};
    auto entry = names->find(code);
    if (entry == names->end())
        return {};
    const auto* text = entry->second.asString();
    return text ? *text : std::string();
}

std::string LanguageController::titleText() const {
    return LanguageUtil::stringWithKey("setting_language_title");
}

std::string LanguageController::rowTitle(const std::string& code) const {
    return displayName(code);
}

bool LanguageController::isChecked(const std::string& code) const {
    const std::string name = displayName(code);
    const std::string currentCode = LanguageUtil::currentLanguage().value_or("");
    // If two codes share a name and one is in force, both rows are checked.
    const std::string currentName = displayName(currentCode);
    // Names decide (two codes may share one); without names only the code in force is checked.
    return !name.empty() && !currentName.empty() ? name == currentName : code == currentCode;
}

void LanguageController::choose(const std::string& code) {
    // The choice is stored, then applied, and only then announced, so the name sent with the
    // notification is read after the change.
    LanguageUtil::setSelectedLanguage(code);
    LanguageUtil::applyLanguage();
    core::NotificationCenter::defaultCenter().post("LanguageChanged",
                                                   {{"object", LanguageUtil::currentLanguageName()}});
}

} // namespace home
