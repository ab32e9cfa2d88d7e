/*
 * Assembles the prompt edit page for avatars: it wraps the input in an avatar presenter together
 * with a newly created service object, then gives that presenter to the general edit controller.
 * The by-value arguments are moved on, so nothing here keeps them.
 */
#include <avatar/AIAvatarPromptEditPresent.h>
#include <avatar/MakeAvatarPromptEditPage.h>

#include <ai/shared/AIPromptEditViewController.h>

#include <aiservices/AIAvatarServices.h>

namespace avatar {

std::shared_ptr<ai::AIPromptEditViewController>
makeAvatarPromptEditPage(std::shared_ptr<gfx::Image> image, std::optional<std::string> originalImagePath,
                         std::optional<std::string> prompt, std::optional<AvatarGender> gender,
                         std::string avatarID, bool isHairStyle, int aspectRatioIndex) {
    auto present = std::make_shared<AIAvatarPromptEditPresent>(
        std::move(image), std::move(originalImagePath), std::move(prompt), gender, std::move(avatarID),
        isHairStyle, aspectRatioIndex, std::make_shared<aiservices::AIAvatarServices>());
    return ai::AIPromptEditViewController::make(std::move(present));
}

} // namespace avatar
