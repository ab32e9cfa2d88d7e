/*
 * Puts "female, " or "male, " before a prompt, and returns it unchanged when neither gender is
 * set.
 */
#include <avatar/AvatarGender.h>

namespace avatar {

std::string promptWithGender(const std::string& prompt, std::optional<AvatarGender> gender) {
    if (gender == AvatarGender::female)
        return "female, " + prompt;
    if (gender == AvatarGender::male)
        return "male, " + prompt;
    return prompt;
}

} // namespace avatar
