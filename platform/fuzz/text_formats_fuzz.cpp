// JSON, property lists and strings tables: parse, then use what came out the way callers do.
#include "PlatformFuzz.h"

#include <core/Json.h>
#include <core/PropertyList.h>
#include <core/StringsTable.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace

int fuzz_json(const uint8_t* data, size_t size) {
    auto value = core::json::parse(text(data, size));
    if (!value)
        return 0;
    // Copying, comparing and writing out recurse once per level: the depth limit keeps them safe.
    core::json::Json copy = *value;
    if (copy != *value)
        abort();
    (void)value->dump();
    try {
        (void)core::json::decode<std::map<std::string, std::optional<std::vector<double>>>>(*value);
    } catch (const core::json::DecodeError&) {
    }
    try {
        (void)core::json::field<std::string>(*value, "id");
    } catch (const core::json::DecodeError&) {
    }
    return 0;
}

int fuzz_property_list(const uint8_t* data, size_t size) {
    core::PropertyList::parse(text(data, size));
    return 0;
}

int fuzz_strings_table(const uint8_t* data, size_t size) {
    core::StringsTable::parse(text(data, size));
    return 0;
}
