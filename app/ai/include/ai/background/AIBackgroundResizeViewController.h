#pragma once

#include <foundation/BaseController.h>
#include <foundation/ads/BottomAdBanner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aiservices {
class AIBackgroundServices;
}
namespace gfx {
class Image;
}
namespace help {
class AvatarLoadingAnimation;
}
namespace ui {
class Button;
class Constraint;
class GestureRecognizer;
class Label;
} // namespace ui

namespace ai {

class AIBackgroundAspectRatioView;
class AIBackgroundResizeView;

// The first step of the AI background feature: the picked photo placed in a canvas of the ratio chosen in
// the strip (the photo's own at first). Continue renders the placement at 800 pixels on its long side and
// pushes the prompt step with it; that step's results go to `doneHandler` with the rendering and the
// chosen ratio. A guide covers the screen on the first visit only. Its views come from the interface
// "AIBackgroundResizeViewController". Main thread only.
class AIBackgroundResizeViewController : public foundation::BaseController,
                                         public foundation::BottomAdBanner {
public:
    using Image = std::shared_ptr<gfx::Image>;
    // The screen, the result URLs, the prompt, the source's storage path, the rendering that was sent and
    // the chosen ratio's title key (none for the photo's own ratio).
    using DoneHandler =
        std::function<void(ui::ViewController& screen, std::optional<std::vector<std::string>> urls,
                           std::optional<std::string> prompt, std::optional<std::string> originalImagePath,
                           Image image, std::optional<std::string> ratio)>;
    using ServiceMaker = std::function<std::shared_ptr<aiservices::AIBackgroundServices>()>;

    static constexpr double kLoadingSide = 50;
    // What the prompt step is told when the chosen item has no title key.
    static constexpr const char* kOriginalRatio = "Original";

    AIBackgroundResizeViewController();
    ~AIBackgroundResizeViewController() override;

    // Set before the view loads.
    Image image;
    DoneHandler doneHandler;
    // Makes the client of each prompt step; by default a standard AIBackgroundServices.
    ServiceMaker makeService;

    // Outlets.
    std::shared_ptr<ui::Label> guideLabel;
    std::shared_ptr<ui::View> blackMaskView;
    std::shared_ptr<ui::View> guideContainerView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> generateButton;
    std::shared_ptr<ui::Constraint> bottomConstraint;
    std::shared_ptr<AIBackgroundAspectRatioView> aspectRatioView;
    std::shared_ptr<AIBackgroundResizeView> resizeView;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

    // The loading animation shown in the continue button, made on first use.
    const std::shared_ptr<help::AvatarLoadingAnimation>& loadingView();

    // The continue button's action: renders the placement, then opens the prompt step.
    virtual void generate();
    // Pushes the prompt step on `rendered`.
    virtual void openPromptEdit(Image rendered);
    // Shows the guide on the first visit only (the flag is set at once).
    virtual void showGuideIfNeeded();
    // The back control's action.
    void backButtonClick();
    // A tap on the guide hides it.
    void handleTap(ui::GestureRecognizer& recognizer);

    // BottomAdBanner.
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // The chosen item's title key; none for the photo's own ratio.
    std::optional<std::string> selectedTitleKey() const;

    std::shared_ptr<help::AvatarLoadingAnimation> m_loadingView;
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
};

} // namespace ai
