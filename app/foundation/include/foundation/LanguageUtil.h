#pragma once

#include <core/Bundle.h>
#include <core/Forward.h>
#include <core/PropertyValue.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// The app's display language, chosen apart from the system language, and the lookup of every
// user-visible text in it.
//
// The display language is the user's stored choice ("kUserLanguage") when it is one the app offers,
// else the system's preferred localisation of the main bundle when the language list offers it, else
// English; "zh-HK" and "zh-TW" read the "zh-Hant" folder. The language list is the main bundle's
// "LanguageConfig.plist": language code (the name of an ".lproj" folder) → display name. Texts come from
// the "Localizable" strings table of the language's folder, then of the "en" folder, then the key itself.
//
// State is process-wide: the display language's folder is loaded by the first lookup and then replaced
// only by applyLanguage(), so a change of the system language takes effect at the next start. Any thread.
class LanguageUtil {
public:
    LanguageUtil() = delete;

    // The text of `key` in the display language, falling back to English, then to the key itself. With
    // `isForceEn`, the English text whenever there is an English folder.
    static std::string stringWithKey(std::string_view key, bool isForceEn = false);
    // Loads the display language's folder unless it is loaded. Without such a folder nothing is loaded
    // and the next lookup tries again; lookups meanwhile use the main bundle's own localisation.
    static void loadBundle();
    // The loaded folder of the display language.
    static std::optional<core::Bundle> bundle();

    // The stored choice when it is not empty, else the main bundle's first preferred localisation.
    static std::optional<std::string> currentLanguage();
    // The display name of currentLanguage() ("en" when there is none) in the language list (read anew at
    // each call); "English" when the list or the entry is missing or not a string.
    static std::string currentLanguageName();

    // The code picked on the language settings screen, waiting for applyLanguage().
    static std::optional<std::string> selectedLanguage();
    static void setSelectedLanguage(std::optional<std::string> language);
    // Makes the selected language the display language (its folder as named, without the "zh-TW"
    // mapping; no folder leaves none loaded) and stores it as the user's choice. A code the language list
    // does not offer is refused (logged) and changes nothing. The caller then posts "LanguageChanged".
    static void applyLanguage();

    // The language list, read once; nothing when the file is missing or not a dictionary.
    static std::optional<core::PropertyValue::Dictionary> languageConfig();
    // Codes under which downloaded lists may carry a language's titles instead of its own code.
    static const std::map<std::string, std::string>& languageAliases();

    // For tests that simulate launches in one process: the defaults holding the choice (null: the
    // standard defaults; they must outlive their use), and forgetting everything loaded, as a new
    // process starts.
    static void setUserDefaults(core::UserDefaults* defaults);
    static void reset();
};

} // namespace foundation
