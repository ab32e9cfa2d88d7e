#pragma once

#include <core/PropertyValue.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace core {

// Reads XML property lists: <dict> (alternating <key> and value), <array>, <string>, <integer>, <real>,
// <true/>, <false/>, <date> (kept as its text) and <data> (kept as its base64 text without white space).
// Nothing for malformed XML, an unknown element or a dictionary without a key before each value.
// Document type declarations are not followed.
class PropertyList {
public:
    static std::optional<PropertyValue> parse(std::string_view xml);
    static std::optional<PropertyValue> load(const std::filesystem::path& file);
};

} // namespace core
