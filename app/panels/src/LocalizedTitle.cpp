/*
 * Finds a title by language code, then by that code's alias, and gives nullopt as soon as a step
 * finds nothing.
 */
#include <panels/LocalizedTitle.h>

#include <foundation/LanguageUtil.h>

namespace panels {

std::optional<std::string> localizedTitle(std::optional<std::string_view> language,
                                          const std::optional<materials::TitleMap>& titleMap) {
    if (!titleMap)
        return std::nullopt;
    // Only a missing language falls back to "en"; a code that is present but unknown does not.
    const std::string code(language.value_or("en"));
    auto entry = titleMap->find(code);
    if (entry == titleMap->end()) {
        const auto& aliases = foundation::LanguageUtil::languageAliases();
        const auto alias = aliases.find(code);
        if (alias == aliases.end())
            return std::nullopt;
        // The alias is tried once and not followed further.
        entry = titleMap->find(alias->second);
        if (entry == titleMap->end())
            return std::nullopt;
    }
    const auto title = entry->second.find("title");
    if (title == entry->second.end())
        return std::nullopt;
    return title->second;
}

} // namespace panels
