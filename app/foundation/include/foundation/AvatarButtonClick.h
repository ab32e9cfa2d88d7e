#pragma once

#include <string>
#include <string_view>

namespace foundation {

// A button of the avatar crop and result screens, shared by avatars and hair styles. For a hair style
// the event goes out as "HairButtonClick" and every "Avatar_" in the content reads "Hair_".
struct AvatarButtonClick {
    static constexpr std::string_view typeName = "AvatarButtonClick";

    bool isNewUser{false};
    std::string content;
    bool isHairStyle{false};

    AvatarButtonClick(bool isNewUser, std::string content, bool isHairStyle);

    std::string name() const;
    bool operator==(const AvatarButtonClick&) const = default;
};

} // namespace foundation
