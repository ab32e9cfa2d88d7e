#pragma once

#include <materials/TitleMap.h>

#include <optional>
#include <string>
#include <string_view>

namespace panels {

// The "title" of a downloadable list entry in `language` ("en" when there is none). A language that is
// not a key of the map is looked up under its alias (LanguageUtil::languageAliases()); there is no
// fallback to English or any other language: a missing map, entry or title gives none.
std::optional<std::string> localizedTitle(std::optional<std::string_view> language,
                                          const std::optional<materials::TitleMap>& titleMap);

} // namespace panels
