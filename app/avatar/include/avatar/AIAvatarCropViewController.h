#pragma once

#include <avatar/AIAvatarAspectRatioListDelegate.h>

#include <foundation/BaseController.h>
#include <foundation/ads/BottomAdBanner.h>

#include <gfx/Rect.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
class AIAvatarGenerateButton;
}
namespace gfx {
class Image;
}
namespace ui {
class Constraint;
class Label;
class NavigationController;
} // namespace ui

namespace avatar {

class AIAvatarAspectRatioListView;
class AIAvatarProgressViewController;
class ImageCropView;

// The crop step of the AI avatar and hairstyle flows: the photo in a crop frame of the ratio chosen in
// the strip below it (1:1 at start, ratio code 1). Generate checks the network and, with `needFace`, that
// the crop holds a face, then lays the progress screen over this one; its success goes to
// `generateComplete`, and the progress screen stays until that closure moves on. Its views come from the
// interface "AIAvatarCropViewController". Main thread only.
class AIAvatarCropViewController : public foundation::BaseController,
                                   public foundation::BottomAdBanner,
                                   public AIAvatarAspectRatioListDelegate {
public:
    using Image = std::shared_ptr<gfx::Image>;
    // The progress screen, the result URLs, the crop that was sent, its storage path and the ratio code
    // of the moment of the tap.
    using GenerateComplete =
        std::function<void(AIAvatarProgressViewController& progress, std::vector<std::string> urls,
                           Image crop, std::optional<std::string> originalImagePath, int aspectRatioIndex)>;

    static constexpr std::int64_t kResultCount = 4;

    // A new screen with these fields, pushed with animation; the caller then sets needFace, logReplace
    // and generateComplete.
    static std::shared_ptr<AIAvatarCropViewController>
    push(ui::NavigationController& navigationController, Image image, std::optional<std::string> avatarID,
         std::optional<std::string> defaultPrompt, std::optional<gfx::Rect> faceRect, bool isHairStyle);

    AIAvatarCropViewController();
    ~AIAvatarCropViewController() override;

    Image image;
    std::optional<std::string> defaultPrompt;
    std::optional<std::string> avatarID;
    // In the upright photo's pixels: where the crop starts.
    std::optional<gfx::Rect> faceRect;
    bool needFace{false};
    // True: the generate tap also logs the replace click.
    std::optional<bool> logReplace;
    GenerateComplete generateComplete;
    // Ratio code 1 to 9, and its width ÷ height.
    int aspectRatioIndex{1};
    double aspectRatio{1.0};
    bool isHairStyle{false};

    // Outlets.
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ImageCropView> cropImageView;
    std::shared_ptr<AIAvatarAspectRatioListView> aspectRatioListView;
    std::shared_ptr<ai::AIAvatarGenerateButton> generateButton;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

    // The back control's action: pops the screen.
    void back();
    // Whether a generate tap may go on: without `needFace` always; else only when the crop holds a face
    // (otherwise the no-face alert shows).
    bool buttonShouldClick();
    // The generate tap: logs the click(s), then generate().
    void startGenerate();
    // Opens the progress screen on the crop, when online and the style is complete.
    virtual void generate();

    // The progress screen while it is over this one.
    std::shared_ptr<AIAvatarProgressViewController> progressViewController() const {
        return m_progress.lock();
    }

    // AIAvatarAspectRatioListDelegate.
    void didSelectAspectRatio(AIAvatarAspectRatioListView& list, double ratio, int row) override;
    // BottomAdBanner.
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // Detects a face in `crop`; without one shows the no-face alert. True when one was found.
    bool checkFace(const Image& crop);

    std::weak_ptr<AIAvatarProgressViewController> m_progress;
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
};

} // namespace avatar
