#pragma once

#include <optional>
#include <string_view>

namespace avatar {

// The one-time tips of the avatar result screen, in the order they are offered.
enum class AvatarGuideType { replace, prompt, moreStyle };

// The guide's stored text: "replace", "prompt" or "moreStyle".
std::string_view rawValue(AvatarGuideType type);
// The guide whose text is exactly `raw`; nothing for any other text.
std::optional<AvatarGuideType> avatarGuideTypeFromRaw(std::string_view raw);

} // namespace avatar
