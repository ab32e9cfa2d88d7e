#pragma once

#include <optional>

namespace home {

// The kind of a settings row; the raw values are the rows' stored identities.
enum class SettingType : int {
    unknown = 0,
    language = 1,
    resolution = 2,
    appearance = 4,
    feedback = 7,
    friends = 8,
    privacy = 9,
    terms = 10,
    version = 11,
};

// The type of a raw value; none for a value that names no type.
std::optional<SettingType> settingType(int rawValue);

} // namespace home
