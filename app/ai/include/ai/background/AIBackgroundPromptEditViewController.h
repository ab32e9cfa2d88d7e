#pragma once

#include <ai/AIAvatarPromptListDelegate.h>
#include <ai/AutoSizeTextViewDelegate.h>
#include <ai/shared/AIPromptEditPresent.h>
#include <ai/shared/AIPromptEditView.h>

#include <foundation/BaseController.h>
#include <foundation/PopByGestureRecognizerDelegate.h>
#include <foundation/ads/BottomAdBanner.h>

#include <core/NotificationCenter.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core {
struct Notification;
}
namespace ui {
class Button;
class Constraint;
class GradientLayer;
class ImageView;
class Label;
} // namespace ui

namespace ai {

class AIAvatarGenerateButton;
class AIAvatarPromptListView;
class AIGenerateProgressViewController;
class AutoSizeTextView;

// The AI background feature's prompt step: the rendered composition, the prompt field with the
// background suggestions, and the generate button. While the server works the waiting page covers the
// step and the edge-swipe pop is refused; results leave through `complete`, failures show the failure page
// over the step. Back pops (or dismisses) and cancels nothing. Its views come from the interface
// "AIBackgroundPromptEditViewController". Main thread only.
class AIBackgroundPromptEditViewController : public foundation::BaseController,
                                             public AIPromptEditView,
                                             public AutoSizeTextViewDelegate,
                                             public AIAvatarPromptListDelegate,
                                             public foundation::PopByGestureRecognizerDelegate,
                                             public foundation::BottomAdBanner {
public:
    // The hand-over of the results; true asks the step to dismiss itself.
    using Complete = std::function<bool(std::vector<std::string> imageURLs, std::string prompt,
                                        std::string originalImagePath)>;

    // Room kept between the prompt field and the keyboard.
    static constexpr double kKeyboardGap = 8 + 24;
    static constexpr double kTextMaxHeight = 160;
    static constexpr double kTextMinHeight = 120;

    AIBackgroundPromptEditViewController();
    ~AIBackgroundPromptEditViewController() override;

    Complete complete;
    // Set before the view loads; the step owns it.
    std::shared_ptr<AIPromptEditPresent> present;
    // False between view-will-disappear and the next view-did-appear.
    bool canStartGenerate{true};

    // Outlets.
    std::shared_ptr<ui::Constraint> aspectRatioConstraint;
    std::shared_ptr<ui::Constraint> inputImageViewConstraint;
    std::shared_ptr<ui::View> previewContainerView;
    std::shared_ptr<ui::ImageView> inputImageView;
    std::shared_ptr<ui::Label> promptTitleLabel;
    std::shared_ptr<AIAvatarPromptListView> promptListView;
    std::shared_ptr<AutoSizeTextView> textView;
    std::shared_ptr<AIAvatarGenerateButton> generateButton;
    std::shared_ptr<ui::Button> backButton;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

    std::shared_ptr<AIGenerateProgressViewController> loadingVC() const { return m_loadingVC.lock(); }

    // The back control's action.
    void back();

    // AIPromptEditView.
    void setAspectRatio(double ratio) override;
    void setOriginalImage(Image image) override;
    void setPrompt(std::optional<std::string> text) override;
    void setGenerateEnabled(bool enabled) override;
    void showProgress(Image image, std::vector<std::string> messages, Action adFinished,
                      Action cancel) override;
    void hideProgress() override;
    void showError(const foundation::KOServicesError& error) override;
    void showResult(std::vector<std::string> imageURLs, std::string prompt,
                    std::string originalImagePath) override;

    // AutoSizeTextViewDelegate.
    void autoSizeTextViewDidChange(AutoSizeTextView& view) override;
    // AIAvatarPromptListDelegate.
    void didSelectPrompt(AIAvatarPromptListView& list, const std::string& prompt) override;
    bool isPromptSelected(AIAvatarPromptListView& list, const std::string& prompt) override;
    // PopByGestureRecognizerDelegate: refused while the waiting page is up.
    bool canPopByGestureRecognizer() const override { return m_canPopByGestureRecognizer; }
    // BottomAdBanner.
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

    // A touch outside the field ends editing.
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    const std::shared_ptr<ui::GradientLayer>& gradientLayer();
    void keyboardDidShow(const core::Notification& notification);
    void startGenerate();
    // A copy of `old` (on `view`, which it sizes) with multiplier `ratio` and low priority, in its place.
    static std::shared_ptr<ui::Constraint> replaceAspect(const std::shared_ptr<ui::Constraint>& old,
                                                         ui::View& view, double ratio);

    bool m_canPopByGestureRecognizer{true};
    std::weak_ptr<AIGenerateProgressViewController> m_loadingVC;
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
    core::NotificationCenter::Token m_keyboardDidShow;
};

} // namespace ai
