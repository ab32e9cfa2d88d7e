/*
 * Converts guide types to strings and back. The way back compares each entry of kGuides with its
 * rawValue, so a new type needs both a case and an entry there.
 */
#include <avatar/AvatarGuideType.h>

#include <array>

namespace avatar {

namespace {

constexpr std::array kGuides{AvatarGuideType::replace, AvatarGuideType::prompt, AvatarGuideType::moreStyle};

} // namespace

std::string_view rawValue(AvatarGuideType type) {
    switch (type) {
    case AvatarGuideType::replace:
        return "replace";
    case AvatarGuideType::prompt:
        return "prompt";
    case AvatarGuideType::moreStyle:
        return "moreStyle";
    }
    // Reached by a value that matches none of the cases.
    return "replace";
}

std::optional<AvatarGuideType> avatarGuideTypeFromRaw(std::string_view raw) {
    for (AvatarGuideType type : kGuides) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

} // namespace avatar
