#pragma once

#include <avatar/AIAvatarResultView.h>

#include <foundation/BaseController.h>

#include <photos/PreviewResultViewDelegate.h>

#include <core/NotificationCenter.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
class AIGenerateProgressViewController;
}
namespace photos {
class PreviewResultView;
}
namespace ui {
class Button;
class GradientLayer;
struct IndexPath;
} // namespace ui

namespace avatar {

class AIAvatarResultPresent;
class AvatarListViewController;

// The result screen of the AI avatar and hairstyle portraits: the results in the preview with their row
// of tiles, the pull-up sheet of styles, and save, edit prompt, change photo, compare (held) and back. It
// is its presenter's screen and forwards the user's actions to it; the presenter owns the styles, the
// queued request and the server jobs. It lives as the root of a full-screen navigation container, on
// which everything it opens is pushed. Its views come from the interface "AIGenerateResultViewController".
// Main thread only.
class AIGenerateResultViewController : public foundation::BaseController,
                                       public AIAvatarResultView,
                                       public photos::PreviewResultViewDelegate {
public:
    // The key the result-page guides are remembered under.
    static constexpr const char* kGuideKey = "kHasShowAIGenerateResultGuide";
    static constexpr double kGuideVerticalOffset = -46;
    static constexpr double kButtonCornerRadius = 22;

    // `present` is owned by the screen; it must be set before the view loads.
    explicit AIGenerateResultViewController(std::shared_ptr<AIAvatarResultPresent> present);
    ~AIGenerateResultViewController() override;

    const std::shared_ptr<AIAvatarResultPresent>& presenter() const { return m_present; }
    // The waiting page while it is up.
    std::shared_ptr<ai::AIGenerateProgressViewController> loadingVC() const { return m_loadingVC.lock(); }
    // The style sheet, made with the screen.
    const std::shared_ptr<AvatarListViewController>& avatarListVC() const { return m_avatarListVC; }
    // Set while the presenter's automatic request was paused and may be resumed.
    bool canResumeGenerate() const { return m_canResumeGenerate; }

    // Outlets.
    std::shared_ptr<photos::PreviewResultView> preview;
    std::shared_ptr<ui::Button> saveButton;
    std::shared_ptr<ui::View> buttonContainerView;
    std::shared_ptr<ui::Button> promptButton;
    std::shared_ptr<ui::Button> fullWidthChangePhotoButton;
    std::shared_ptr<ui::Button> changePhotoButton;

    // Edges whose system gestures wait for the screen's own. The desktop host has none, so nothing reads it.
    struct ScreenEdges {
        bool top{false};
        bool left{false};
        bool bottom{false};
        bool right{false};
    };
    ScreenEdges preferredScreenEdgesDeferringSystemGestures() const { return {false, false, false, true}; }

    // Actions.
    // Asks whether to leave: "cancel" resumes the paused request, "text_exit" closes the container.
    void back();
    // Pushes the save page on the current tile's image; nothing while that tile has none.
    void saveButtonClick();
    void editPromptButtonClick();
    void changePhotoButtonClick();
    void comparedButtonTouchDown();
    void comparedButtonTouchEnd();

    // ai::AIGenerateResultView.
    void setAspectRatio(double ratio) override;
    void reloadResults(const std::vector<std::string>& urls, std::optional<int> selectedIndex) override;
    void setResultStatus(photos::ResultImageStatus status, int index) override;
    void setResultURL(std::optional<std::string> url, int index) override;
    void showProgress(Image image, std::vector<std::string> messages, Action adFinished,
                      Action cancel) override;
    void hideProgress() override;
    void showError(const foundation::KOServicesError& error) override;
    void showResults(const std::vector<std::string>& urls, std::optional<int> selectedIndex) override;
    void showOriginal(bool shown) override;
    void setOriginalImage(Image image) override;
    void setPromptEditingHidden(bool hidden) override;

    // AIAvatarResultView.
    void showAvatarPromptEditor(Image image, std::optional<std::string> originalImagePath,
                                std::optional<std::string> prompt, std::optional<AvatarGender> gender,
                                std::string avatarID, bool isHairStyle, int aspectRatioIndex,
                                PromptChanged promptChanged, AvatarPromptComplete complete) override;
    void changePhoto(std::optional<std::string> prompt, bool needFace, bool isHairStyle, std::string avatarID,
                     PhotoChanged complete) override;
    void showAvatarGuides(std::vector<AvatarGuideType> types) override;
    void showNoFaceAlert() override;
    void showTryAgainAlert(Action onRetry) override;
    void reloadStyleList() override;

    // photos::PreviewResultViewDelegate.
    void showPreview(photos::PreviewResultView& view, int index) override;
    bool shouldSelect(photos::PreviewResultView& view, int index,
                      std::optional<photos::ResultImageStatus> status) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    const std::shared_ptr<ui::GradientLayer>& gradientLayer();
    void applyPromptButtonBorder();
    void reloadStyleItems(const std::optional<std::vector<ui::IndexPath>>& indexPaths);
    // The queued style is dropped and its cell redrawn.
    void flushPendingTask();

    std::weak_ptr<ai::AIGenerateProgressViewController> m_loadingVC;
    std::shared_ptr<AIAvatarResultPresent> m_present;
    bool m_canResumeGenerate{true};
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    std::shared_ptr<AvatarListViewController> m_avatarListVC;
    core::NotificationCenter::Token m_didEnterBackground;
    core::NotificationCenter::Token m_didBecomeActive;
};

} // namespace avatar
