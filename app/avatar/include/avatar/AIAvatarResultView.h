#pragma once

#include <avatar/AvatarGender.h>
#include <avatar/AvatarGuideType.h>

#include <ai/shared/AIGenerateResultView.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace avatar {

// What the avatar and hairstyle result screen does for its presenter (AIAvatarResultPresent) beyond the
// common result screen. Held weakly; main thread.
class AIAvatarResultView : public ai::AIGenerateResultView {
public:
    // The prompt page's results, when it produced any.
    using AvatarPromptComplete = std::function<void(std::optional<std::vector<std::string>> imageURLs)>;
    // A new photo went through crop and generation: its results, the photo, its storage path and the ratio
    // code it was cropped to.
    using PhotoChanged =
        std::function<void(std::optional<std::vector<std::string>> imageURLs, Image photo,
                           std::optional<std::string> originalImagePath, int aspectRatioIndex)>;

    // Opens the avatar prompt page on the source with the job's style, flag and ratio code.
    virtual void showAvatarPromptEditor(Image image, std::optional<std::string> originalImagePath,
                                        std::optional<std::string> prompt, std::optional<AvatarGender> gender,
                                        std::string avatarID, bool isHairStyle, int aspectRatioIndex,
                                        PromptChanged promptChanged, AvatarPromptComplete complete) = 0;
    // Opens the photo picker in avatar mode, then crop and generation for the current style.
    virtual void changePhoto(std::optional<std::string> prompt, bool needFace, bool isHairStyle,
                             std::string avatarID, PhotoChanged complete) = 0;
    // One tip per entry, together.
    virtual void showAvatarGuides(std::vector<AvatarGuideType> types) = 0;
    // The photo has no face for a style that needs one.
    virtual void showNoFaceAlert() = 0;
    virtual void showTryAgainAlert(Action onRetry) = 0;
    // The style sheet takes the presenter's categories again.
    virtual void reloadStyleList() = 0;
};

} // namespace avatar
