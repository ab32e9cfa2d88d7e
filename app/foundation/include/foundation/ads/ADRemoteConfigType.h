#pragma once

#include <optional>
#include <string_view>

namespace foundation {

// A placement named in the remote ad configuration; the raw value is the case name.
enum class ADRemoteConfigType { B_EDITING, I_RESULT, I_PICKER, C_RESULT };

// The case whose raw value is exactly `raw`; nothing for any other text.
std::optional<ADRemoteConfigType> adRemoteConfigTypeFromRaw(std::string_view raw);
std::string_view rawValue(ADRemoteConfigType type);

} // namespace foundation
