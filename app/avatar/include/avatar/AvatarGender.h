#pragma once

#include <optional>
#include <string>

namespace avatar {

// The gender choice of an avatar prompt. The crop screen leaves it unset; the progress screen turns it
// into the prompt's prefix.
enum class AvatarGender { female, male, other };

// The prompt as sent: "female, " or "male, " in front of it; `other` and none leave it unchanged.
std::string promptWithGender(const std::string& prompt, std::optional<AvatarGender> gender);

} // namespace avatar
