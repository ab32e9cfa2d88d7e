#pragma once

#include <avatar/AvatarGender.h>

#include <memory>
#include <optional>
#include <string>

namespace ai {
class AIPromptEditViewController;
}
namespace gfx {
class Image;
}

namespace avatar {

// The prompt page of an avatar or hairstyle result: a page on a new AIAvatarPromptEditPresent for the
// source, its storage path, the prompt, the gender, the style, the hairstyle flag and the ratio code,
// with a new avatar client of the standard configuration. The opener sets the callbacks and presents it
// full screen. Main thread.
std::shared_ptr<ai::AIPromptEditViewController>
makeAvatarPromptEditPage(std::shared_ptr<gfx::Image> image, std::optional<std::string> originalImagePath,
                         std::optional<std::string> prompt, std::optional<AvatarGender> gender,
                         std::string avatarID, bool isHairStyle, int aspectRatioIndex);

} // namespace avatar
