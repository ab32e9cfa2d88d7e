/*
 * Picks the language folder the app reads its texts from and looks texts up in it. The choice goes
 * from the stored language to the system's first preference and then to English, with a list in
 * the app bundle deciding which codes are allowed. Results are cached in one shared state behind a
 * mutex. A new choice takes two steps: setSelectedLanguage() holds it, and applyLanguage() checks,
 * uses and stores it.
 */
#include <foundation/LanguageUtil.h>

#include <core/Logger.h>
#include <core/PropertyList.h>
#include <core/UserDefaults.h>

#include <mutex>

namespace foundation {

namespace {

constexpr const char* kUserLanguage = "kUserLanguage";

// In the two nested optionals the outer level tells whether the lookup has been made and the inner
// level what it found, so a missing folder or list is remembered and not searched for again.
struct State {
    std::mutex mutex;
    core::UserDefaults* defaults{nullptr};
    std::optional<core::Bundle> bundle;
    std::optional<std::optional<core::Bundle>> englishBundle;
    std::optional<std::optional<core::PropertyValue::Dictionary>> languageConfig;
    std::optional<std::string> selectedLanguage;
};

// The helpers that take a State expect the caller to hold its mutex. They must not lock it
// themselves, because std::mutex can't be locked twice by one thread.
State& state() {
    static State instance;
    return instance;
}

core::UserDefaults& defaults(State& s) {
    return s.defaults ? *s.defaults : core::UserDefaults::standard();
}

std::optional<core::PropertyValue::Dictionary> readLanguageConfig() {
    auto path = core::Bundle::main().path("LanguageConfig", "plist");
    if (!path)
        return std::nullopt;
    auto list = core::PropertyList::load(*path);
    if (!list || !list->isDictionary())
        return std::nullopt;
    return *list->asDictionary();
}

const std::optional<core::PropertyValue::Dictionary>& languageConfig(State& s) {
    if (!s.languageConfig)
        s.languageConfig = readLanguageConfig();
    return *s.languageConfig;
}

std::optional<core::Bundle> languageFolder(const std::string& language) {
    auto path = core::Bundle::main().path(language, "lproj");
    return path ? std::optional<core::Bundle>(core::Bundle(*path)) : std::nullopt;
}

// Both codes share one folder: a stored "zh-TW" passes isOffered() when the list has "zh-TW" or
// "zh-Hant", and its texts come from "zh-Hant".
std::string folderName(const std::string& language) {
    return language == "zh-HK" || language == "zh-TW" ? "zh-Hant" : language;
}

// A code becomes a folder name, so only codes the app offers (or the Chinese variants that map to an
// offered folder) are used.
bool isOffered(State& s, const std::string& language) {
    const auto& list = languageConfig(s);
    return list && (list->count(language) || list->count(folderName(language)));
}

std::optional<std::string> storedLanguage(State& s) {
    auto stored = defaults(s).stringForKey(kUserLanguage);
    return stored && !stored->empty() ? stored : std::nullopt;
}

// Does nothing once a bundle is set. If the chosen folder is missing, the bundle stays empty and
// the next call tries again.
void loadBundle(State& s) {
    if (s.bundle)
        return;
    std::string language = "en";
    auto stored = storedLanguage(s);
    if (stored && isOffered(s, *stored)) {
        language = *stored;
    } else {
        if (stored)
            core::Logger::error("the stored language is not one the app offers; following the system");
        auto preferred = core::Bundle::main().preferredLocalizations();
        const auto& list = languageConfig(s);
        // Only the system's first preference is tried; later ones are not looked at before English
        // is used.
        if (!preferred.empty() && list && !list->empty() && list->count(preferred.front()))
            language = preferred.front();
    }
    s.bundle = languageFolder(folderName(language));
}

} // namespace

std::string LanguageUtil::stringWithKey(std::string_view key, bool isForceEn) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    foundation::loadBundle(s);
    if (!s.bundle)
        return core::Bundle::main().localizedString(key);
    if (!s.englishBundle)
        s.englishBundle = languageFolder("en");
    // The English text serves two purposes: it is the answer when English is forced, and otherwise
    // it goes along with the key into the lookup in the chosen language. Forcing English without
    // an English folder falls through to the chosen language.
    std::optional<std::string> english;
    if (*s.englishBundle)
        english = (*s.englishBundle)->localizedString(key, {}, "Localizable");
    if (isForceEn && english)
        return *english;
    return s.bundle->localizedString(key, english.value_or(""), "Localizable");
}

void LanguageUtil::loadBundle() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    foundation::loadBundle(s);
}

std::optional<core::Bundle> LanguageUtil::bundle() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.bundle;
}

std::optional<std::string> LanguageUtil::currentLanguage() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (auto stored = storedLanguage(s))
        return stored;
    auto preferred = core::Bundle::main().preferredLocalizations();
    return preferred.empty() ? std::nullopt : std::optional(preferred.front());
}

// currentLanguage() takes and releases the lock by itself, so this method must not hold it. The
// list is read afresh from disk, which leaves the shared cache untouched; a language without a
// text entry is called "English".
std::string LanguageUtil::currentLanguageName() {
    auto language = currentLanguage().value_or("en");
    auto list = readLanguageConfig();
    const core::PropertyValue* entry = nullptr;
    if (list) {
        auto found = list->find(language);
        entry = found == list->end() ? nullptr : &found->second;
    }
    return entry && entry->isString() ? *entry->asString() : "English";
}

std::optional<std::string> LanguageUtil::selectedLanguage() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.selectedLanguage;
}

void LanguageUtil::setSelectedLanguage(std::optional<std::string> language) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.selectedLanguage = std::move(language);
}

void LanguageUtil::applyLanguage() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Without a pending choice the current bundle and the stored setting stay as they are.
    if (!s.selectedLanguage)
        return;
    const std::string& language = *s.selectedLanguage;
    if (!isOffered(s, language)) {
        core::Logger::error("refused a language the app does not offer");
        return;
    }
    s.bundle = languageFolder(language);
    defaults(s).setString(kUserLanguage, language);
    defaults(s).synchronize();
}

std::optional<core::PropertyValue::Dictionary> LanguageUtil::languageConfig() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return foundation::languageConfig(s);
}

const std::map<std::string, std::string>& LanguageUtil::languageAliases() {
    static const std::map<std::string, std::string> aliases{
        {"id", "in"}, {"pt-PT", "pt"}, {"zh-Hant", "zh_TW"}, {"zh-Hans", "zh_CN"}};
    return aliases;
}

// The pointer is not owned, so the object must outlive its use here. Null goes back to the
// standard defaults.
void LanguageUtil::setUserDefaults(core::UserDefaults* defaults) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.defaults = defaults;
}

// Clears the cached values and the pending choice, but keeps the defaults object and the language
// stored in it, so the next load reads that language again.
void LanguageUtil::reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.bundle.reset();
    s.englishBundle.reset();
    s.languageConfig.reset();
    s.selectedLanguage.reset();
}

} // namespace foundation
