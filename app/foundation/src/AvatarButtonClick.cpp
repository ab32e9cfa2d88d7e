/*
 * Describes a click on an avatar or hair button, with a name picked by the two flags and a content
 * string adapted for hair.
 */
#include <foundation/AvatarButtonClick.h>

namespace foundation {

namespace {

// The search resumes after the inserted text, so a replacement is not scanned again. "Avatar_12"
// becomes "Hair_12".
std::string replacingAll(std::string text, std::string_view target, std::string_view replacement) {
    for (auto at = text.find(target); at != std::string::npos;
         at = text.find(target, at + replacement.size()))
        text.replace(at, target.size(), replacement);
    return text;
}

} // namespace

AvatarButtonClick::AvatarButtonClick(bool isNewUser, std::string content, bool isHairStyle)
    : isNewUser(isNewUser),
      content(isHairStyle ? replacingAll(std::move(content), "Avatar_", "Hair_") : std::move(content)),
      isHairStyle(isHairStyle) {}

std::string AvatarButtonClick::name() const {
    std::string name = isHairStyle ? "HairButtonClick" : "AvatarButtonClick";
    if (isNewUser)
        name += "_New";
    return name;
}

} // namespace foundation
