#pragma once

#include <avatar/AvatarGender.h>
#include <avatar/AvatarListCategory.h>
#include <avatar/AvatarListDelegate.h>
#include <avatar/AvatarTask.h>

#include <ai/shared/AIGenerateResultLogEvent.h>
#include <ai/shared/AIGenerateResultPresent.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aiservices {
class AIAvatarServices;
}

namespace avatar {

class AIAvatarResultView;

// The presenter of the avatar and hairstyle result screen. Besides the common result flow it keeps the
// style sheet's categories (the avatar and hairstyle lists of the template list) with the current style
// marked, runs the chosen style's generation (one pending choice at a time, started as soon as the screen
// allows), regenerates single failed tiles with a client each, and hands prompt and photo changes to the
// screen. Its screen is an AIAvatarResultView; calls on a screen that is not one are skipped. It is the style
// sheet's delegate. Create with std::make_shared; main thread only.
class AIAvatarResultPresent : public ai::AIGenerateResultPresent,
                              public ai::AIGenerateResultLogEvent,
                              public AvatarListDelegate {
public:
    using ServiceMaker = std::function<std::shared_ptr<aiservices::AIAvatarServices>()>;
    // Reloads cells of the style sheet.
    using ReloadItems = std::function<void(const std::vector<ui::IndexPath>& indexPaths)>;

    static constexpr std::int64_t kResultCount = 4;

    // Builds the style list from the template list at once. `makeService` makes the main client here and
    // one client per tile regeneration later (none: the standard client).
    AIAvatarResultPresent(Image originalImage, std::optional<std::string> originalImagePath,
                          std::optional<std::string> prompt, std::vector<std::string> imageURLs,
                          std::optional<AvatarGender> gender, std::string avatarID,
                          std::optional<std::string> categoryID, int aspectRatioIndex,
                          ServiceMaker makeService = {});
    ~AIAvatarResultPresent() override;

    // The waiting page's texts, shared with the avatar prompt page.
    static std::vector<std::string> avatarLoadingMessages();
    // The text shown while there is no prompt, shared with the avatar prompt page.
    static std::string avatarDefaultPrompt();

    const std::optional<AvatarGender>& gender() const { return m_gender; }
    // The style of the results on show.
    const std::string& avatarID() const { return m_avatarID; }
    const std::optional<std::string>& categoryID() const { return m_categoryID; }
    int aspectRatioIndex() const { return m_aspectRatioIndex; }
    // Off while another page covers the screen: a chosen style then waits.
    bool autoStartRequest() const { return m_autoStartRequest; }
    void setAutoStartRequest(bool autoStart) { m_autoStartRequest = autoStart; }
    const std::optional<AvatarTask>& requestTask() const { return m_requestTask; }
    const std::optional<AvatarListModel>& selectedAvatar() const { return m_selectedAvatar; }
    const std::shared_ptr<aiservices::AIAvatarServices>& service() const { return m_service; }
    // One client per tile regeneration under way.
    const std::vector<std::shared_ptr<aiservices::AIAvatarServices>>& regenerateServices() const {
        return m_regenerateServices;
    }

    // AvatarListDelegate: the style sheet's categories in display order, and its taps (see selectAvatar).
    std::vector<AvatarListCategory> avatarDataArray() const override { return m_avatarDataArray; }
    void didSelectAvatar(AvatarListViewController& list, const AvatarListModel& model,
                         const ui::IndexPath& indexPath) override;

    // The user tapped `model` at `indexPath` on the style sheet: analytics, the face check, then the style
    // replaces any pending one (whose cell goes to `reloadItems`) and starts when allowed.
    void selectAvatar(const AvatarListModel& model, const ui::IndexPath& indexPath,
                      const ReloadItems& reloadItems);
    // Marks the style at `indexPath` as generating or not; out of range nothing changes.
    virtual void setLoading(bool loading, const ui::IndexPath& indexPath);
    // Starts the pending style when the screen allows and the network is there; otherwise it waits.
    virtual void runPendingTask();

    // AIGenerateResultPresent.
    std::string defaultPrompt() const override { return avatarDefaultPrompt(); }
    std::vector<std::string> loadingMessages() override { return avatarLoadingMessages(); }
    void showGuides(const std::string& key) override;
    std::optional<std::vector<ui::IndexPath>> resumeRequest() override;
    std::optional<std::vector<ui::IndexPath>> takePendingTask() override;
    void generate(const std::string& prompt, int index) override;
    void tryAgain() override;
    void reloadResult(int index) override;
    void editPrompt(int index) override;
    void replacePhoto(int index) override;
    void handleGenerateResult(Job job, std::optional<std::vector<std::string>> imageURLs,
                              std::optional<std::string> originalImagePath, std::optional<std::string> prompt,
                              std::optional<int> selectedIndex,
                              std::optional<foundation::KOServicesError> error) override;
    // Ends the job, takes the waiting page away and revokes the server task; tile regenerations go on.
    void cancel() override;

    // AIGenerateResultLogEvent.
    void logSaveEvent() override;
    void logGenerateEvent() override;
    void logPageEvent() override;
    foundation::OperationEntry pageFrom() const override;

private:
    std::shared_ptr<AIAvatarResultView> avatarView() const;
    bool isHairStyle() const { return m_selectedAvatar && m_selectedAvatar->isHairStyle; }
    void buildStyleList();
    void refreshSelection();
    // Sends the chosen style's request in the current job.
    void requestStyle(const AvatarTask& task);
    void cancelRegenerations();
    std::shared_ptr<aiservices::AIAvatarServices> makeService() const;

    std::optional<AvatarGender> m_gender;
    std::string m_avatarID;
    std::optional<std::string> m_categoryID;
    int m_aspectRatioIndex;
    bool m_autoStartRequest{true};
    std::optional<AvatarTask> m_requestTask;
    std::optional<AvatarListModel> m_selectedAvatar;
    std::vector<AvatarListCategory> m_avatarDataArray;
    ServiceMaker m_makeService;
    std::shared_ptr<aiservices::AIAvatarServices> m_service;
    std::vector<std::shared_ptr<aiservices::AIAvatarServices>> m_regenerateServices;
};

} // namespace avatar
