#pragma once

#include <ai/shared/AIGenerateResultView.h>

#include <photos/PreviewResultViewDelegate.h>

#include <foundation/BaseController.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aiservices {
class AIBackgroundServices;
}
namespace foundation {
class KOAnimationView;
}
namespace photos {
class PreviewResultView;
}
namespace ui {
class Button;
class GradientLayer;
class Label;
} // namespace ui

namespace ai {

class AIAvatarGenerateButton;
class AIBackgroundResultPresent;
class AIGenerateProgressViewController;

// The last page of the AI background feature: the generated backgrounds as tiles under a large preview,
// the prompt that made them, and generate again, edit prompt, hold to compare with the composition, a
// full-screen look, expand, save and back. It is opened presented, as the root of its own navigation
// controller, on which it pushes the AI expand screen and the save page. Its views come from the
// interface "AIBackgroundResultViewController". Main thread only.
class AIBackgroundResultViewController : public foundation::BaseController,
                                         public AIGenerateResultView,
                                         public photos::PreviewResultViewDelegate {
public:
    using ServiceMaker = std::function<std::shared_ptr<aiservices::AIBackgroundServices>()>;

    // The page on the placement's rendering `originalImage`, its ratio name ("Original" when none), the
    // storage name of the uploaded rendering, the prompt and the results (empty when none).
    // `makeService` makes the clients of the page and of its prompt page (by default standard ones).
    static std::shared_ptr<AIBackgroundResultViewController>
    make(Image originalImage, std::string ratio, std::optional<std::string> originalImagePath,
         std::optional<std::string> prompt, std::vector<std::string> imageURLs,
         std::function<void()> shouldPopToRoot = {}, ServiceMaker makeService = {});

    AIBackgroundResultViewController();
    ~AIBackgroundResultViewController() override;

    // Run each time the page is about to appear.
    std::function<void()> shouldPopToRoot;
    // False from view-will-disappear to the next view-did-appear: a generate tap then does nothing.
    bool canStartGenerate{true};

    // Outlets.
    std::shared_ptr<foundation::KOAnimationView> animationView;
    std::shared_ptr<photos::PreviewResultView> preview;
    std::shared_ptr<ui::Button> saveButton;
    std::shared_ptr<ui::Button> backButton;
    std::shared_ptr<ui::Button> editPromptButton;
    std::shared_ptr<ui::Button> expandButton;
    std::shared_ptr<ui::Label> promptTitleLabel;
    std::shared_ptr<AIAvatarGenerateButton> generateView;
    std::shared_ptr<ui::Label> promptValueLabel;

    // The page owns it; it holds the page weakly.
    const std::shared_ptr<AIBackgroundResultPresent>& presenter() const { return m_present; }
    std::shared_ptr<AIGenerateProgressViewController> loadingVC() const { return m_loadingVC.lock(); }
    const ServiceMaker& makeService() const { return m_makeService; }

    // The controls' actions.
    void editPromptButtonClick();
    void showExpand();
    void saveButtonClick();
    void back();
    void comparedButtonTouchDown();
    void comparedButtonTouchEnd();

    // The right edge keeps its touches for the page; nothing on the desktop asks.
    bool defersSystemGesturesOnRightEdge() const { return true; }

    // AIGenerateResultView.
    void setAspectRatio(double ratio) override;
    void reloadResults(const std::vector<std::string>& urls, std::optional<int> selectedIndex) override;
    void setPromptText(const std::string& text) override;
    // Generating is possible exactly while the prompt shows.
    void setPromptVisible(bool visible) override;
    void setResultStatus(photos::ResultImageStatus status, int index) override;
    void setResultURL(std::optional<std::string> url, int index) override;
    void showProgress(Image image, std::vector<std::string> messages, Action adFinished,
                      Action cancel) override;
    void hideProgress() override;
    void showError(const foundation::KOServicesError& error) override;
    void showResults(const std::vector<std::string>& urls, std::optional<int> selectedIndex) override;
    void showPromptEditor(Image image, std::optional<std::string> ratio,
                          std::optional<std::string> originalImagePath, std::optional<std::string> prompt,
                          PromptChanged promptChanged, PromptComplete complete) override;
    void showOriginal(bool shown) override;

    // PreviewResultViewDelegate.
    void showPreview(photos::PreviewResultView& view, int index) override;
    bool shouldSelect(photos::PreviewResultView& view, int index,
                      std::optional<photos::ResultImageStatus> status) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewIsAppearing(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    const std::shared_ptr<ui::GradientLayer>& gradientLayer();
    void startGenerate();

    std::shared_ptr<AIBackgroundResultPresent> m_present;
    ServiceMaker m_makeService;
    std::weak_ptr<AIGenerateProgressViewController> m_loadingVC;
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
};

} // namespace ai
