/*
 * Converts ad placement types to and from their remote configuration names, using one table for
 * both directions.
 */
#include <foundation/ads/ADRemoteConfigType.h>

#include <array>
#include <utility>

namespace foundation {

namespace {

// A new type needs a row here, or rawValue returns an empty view for it.
constexpr std::array<std::pair<ADRemoteConfigType, std::string_view>, 4> kRawValues{{
    {ADRemoteConfigType::B_EDITING, "B_EDITING"},
    {ADRemoteConfigType::I_RESULT, "I_RESULT"},
    {ADRemoteConfigType::I_PICKER, "I_PICKER"},
    {ADRemoteConfigType::C_RESULT, "C_RESULT"},
}};

} // namespace

// The match is exact and case-sensitive; an unknown name gives nullopt.
std::optional<ADRemoteConfigType> adRemoteConfigTypeFromRaw(std::string_view raw) {
    for (const auto& [type, value] : kRawValues) {
        if (value == raw)
            return type;
    }
    return std::nullopt;
}

std::string_view rawValue(ADRemoteConfigType type) {
    for (const auto& [candidate, value] : kRawValues) {
        if (candidate == type)
            return value;
    }
    return {};
}

} // namespace foundation
