#pragma once

#include <photos/SaveResultView.h>

#include <materials/Template/TemplateListItemModel.h>

#include <foundation/BaseController.h>

#include <memory>
#include <optional>

namespace foundation {
class MoreToolsView;
class PushDismissTransitioningDelegate;
} // namespace foundation
namespace gfx {
class Image;
}
namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
} // namespace ui

namespace photos {

class PngTipsView;
class SaveResultImageScaleView;
class SaveResultPresent;
class ShareToolsView;

// The page a finished picture arrives at: it saves the picture once (through its presenter), shows it
// and previews it full screen, offers the share targets, a second action, create-new, the feature tiles
// and the way home, and hosts the native ad, the PNG tip and the rating and feedback alerts. Its views
// come from the interface "SaveResultViewController". The routes to other features rebuild the root
// stack (home, then the feature) and dismiss the page's navigation controller. Main thread only.
class SaveResultViewController : public foundation::BaseController, public SaveResultView {
public:
    static constexpr double previewDuration = 0.25;
    static constexpr double tipDuration = 2;
    static constexpr const char* resetHomeNotification = "kResetHomeCollectionView";

    // With the program's own presenter.
    SaveResultViewController();
    explicit SaveResultViewController(std::shared_ptr<SaveResultPresent> present);
    ~SaveResultViewController() override;

    // ---- Set by the pushing screen before the page loads -------------------------------------------
    const std::shared_ptr<gfx::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<gfx::Image> image) { m_image = std::move(image); }
    std::optional<foundation::OperationEntry> from() const override { return m_from; }
    void setFrom(std::optional<foundation::OperationEntry> from) { m_from = from; }
    bool isCartoon{false};
    // The pushing screen's template list item (for template, avatar and hairstyle results).
    std::optional<materials::TemplateListItemModel> data;

    // ---- Outlets, connected by the interface -------------------------------------------------------
    std::shared_ptr<ui::View> navBar;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> backButton;
    std::shared_ptr<ui::Button> homeButton;
    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<ui::View> imageContainerView;
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Button> previewButton;
    std::shared_ptr<ui::Label> shareTools;
    std::shared_ptr<ShareToolsView> shareView;
    std::shared_ptr<ui::Button> otherActionButton;
    std::shared_ptr<ui::Button> createButton;
    std::shared_ptr<ui::Label> tryOtherTools;
    // Where the tile row goes (the row itself comes from the home screen).
    std::shared_ptr<ui::View> moreToolsContainer;
    std::shared_ptr<ui::View> adView;
    void setLoadingView(std::shared_ptr<help::CircleLoadingView> view) { m_loadingView = std::move(view); }

    const std::shared_ptr<foundation::MoreToolsView>& moreToolsView() const { return m_moreToolsView; }
    const std::shared_ptr<SaveResultPresent>& presenter() const { return m_present; }
    const std::shared_ptr<foundation::PushDismissTransitioningDelegate>&
    pushDismissTransitioningDelegate() const {
        return m_pushDismissTransitioningDelegate;
    }
    // The PNG tip, once it was shown.
    const std::shared_ptr<PngTipsView>& tips() const { return m_tips; }
    // The full-screen preview while it exists.
    std::shared_ptr<SaveResultImageScaleView> scaleView() const { return m_scaleView.lock(); }

    // ---- Page actions ------------------------------------------------------------------------------
    void previewResult();
    void back();
    void backToHome();
    void otherActionButtonClick();
    void createNew();

    // ---- What the presenter uses -------------------------------------------------------------------
    std::shared_ptr<ui::ViewController> presentingController() override;
    void showAlert(const std::string& message) override;
    void showStorageSettingsAlert() override;
    void showRatingAlert() override;
    void showPngTips() override;
    std::shared_ptr<help::CircleLoadingView> loadingView() override { return m_loadingView; }
    void showPreviewButton() override;
    void setOtherActionTitle(const std::string& title) override;
    void reloadTools(const std::vector<foundation::MoreActionType>& tools) override;
    void openCutoutFlow(std::shared_ptr<const gfx::Image> image, bool isCreateNew) override;
    void openExpandFlow(std::shared_ptr<const gfx::Image> image, foundation::MoreActionType action,
                        bool isCreateNew) override;
    void openRemoveObjectsFlow(bool isCreateNew) override;
    void openEnhanceFlow(bool isCreateNew) override;
    void openAvatarFlow(const materials::TemplateListItemModel& item, bool isCreateNew) override;
    void openTemplatesFlow(bool isCreateNew) override;
    void openAIBackgroundFlow(bool isCreateNew) override;

    // ---- Used inside the page ----------------------------------------------------------------------
    void showReviewAlert();
    void showFeedbackAlert();
    void sendFeedback();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    // Logs "SavePageClick" with the page's origin.
    void logClick(const char* content);
    // The entry a route passes on.
    foundation::OperationEntry entryFor(bool isCreateNew, foundation::OperationEntry fallback) const;
    // Sets the dismissal that looks like a pop on the controller the page goes away with.
    void prepareDismissal();
    // Dismisses the page's navigation controller (the page when it has none), animated.
    void dismissPage();
    // Border and shadow colours resolved for the current appearance.
    void applyAppearanceColors();
    void presentAlert(std::shared_ptr<ui::ViewController> alert);

    std::shared_ptr<gfx::Image> m_image;
    std::optional<foundation::OperationEntry> m_from;
    std::shared_ptr<SaveResultPresent> m_present;
    std::shared_ptr<foundation::PushDismissTransitioningDelegate> m_pushDismissTransitioningDelegate;
    std::shared_ptr<help::CircleLoadingView> m_loadingView;
    std::shared_ptr<foundation::MoreToolsView> m_moreToolsView;
    std::shared_ptr<PngTipsView> m_tips;
    std::weak_ptr<SaveResultImageScaleView> m_scaleView;
};

} // namespace photos
