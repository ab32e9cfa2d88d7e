#pragma once

#include <avatar/AvatarGender.h>

#include <ai/shared/AIPromptEditLogEvent.h>
#include <ai/shared/AIPromptEditPresent.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace aiservices {
class AIAvatarServices;
}

namespace avatar {

// The presenter of the prompt page of an avatar or hairstyle result: every generation sends the stored
// photo (by its storage path once uploaded) with the job's style, ratio code and hairstyle flag, whatever
// the prompt, four results a job, through its own client. Cancelling takes the waiting page away and
// revokes the server task. Create with std::make_shared; main thread only.
class AIAvatarPromptEditPresent : public ai::AIPromptEditPresent, public ai::AIPromptEditLogEvent {
public:
    static constexpr std::int64_t kResultCount = 4;

    // `service`: the client to use (none: the standard client).
    AIAvatarPromptEditPresent(Image originalImage, std::optional<std::string> originalImagePath,
                              std::optional<std::string> prompt, std::optional<AvatarGender> gender,
                              std::string avatarID, bool isHairStyle, int aspectRatioIndex,
                              std::shared_ptr<aiservices::AIAvatarServices> service = nullptr);
    ~AIAvatarPromptEditPresent() override;

    const std::string& avatarID() const { return m_avatarID; }
    int aspectRatioIndex() const { return m_aspectRatioIndex; }
    // Kept for the page; never sent.
    const std::optional<AvatarGender>& gender() const { return m_gender; }
    bool isHairStyle() const { return m_isHairStyle; }
    const std::shared_ptr<aiservices::AIAvatarServices>& service() const { return m_service; }

    // AIPromptEditPresent.
    std::string defaultPrompt() const override;
    std::vector<std::string> loadingMessages() const override;
    // Sends the stored photo, not `originalImage`.
    void requestGenerate(const std::string& prompt, const Image& originalImage,
                         const std::optional<std::string>& originalImagePath) override;
    // The client's stored request again; without its inputs the job fails at once.
    void tryAgain() override;
    // Ends the job, takes the waiting page away, then revokes the server task.
    void cancel() override;

    // AIPromptEditLogEvent: the avatar events, also for a hairstyle job.
    void logGenerateEvent() override;
    void logPageEvent() override;

private:
    std::string m_avatarID;
    int m_aspectRatioIndex;
    std::optional<AvatarGender> m_gender;
    bool m_isHairStyle;
    std::shared_ptr<aiservices::AIAvatarServices> m_service;
};

} // namespace avatar
