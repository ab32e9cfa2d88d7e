#pragma once

#include <ai/DrawingBoardDelegate.h>

#include <foundation/BaseController.h>
#include <foundation/KOServicesError.h>
#include <foundation/ads/BottomAdBanner.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace aiservices {
class RemoveServices;
}
namespace core {
class UserDefaults;
}
namespace foundation {
class EditSlider;
class NetworkStatusViewController;
} // namespace foundation
namespace ui {
class Button;
class Constraint;
class GradientLayer;
class Label;
class Slider;
} // namespace ui

namespace ai {

class DrawingBoard;

// The remove-objects screen: the user brushes over what should go; each stroke's area, widened, is sent
// with the picture on display to the server, which fills it in. Every result is a step (its file kept
// under the documents' remove folder, named by its storage path) that undo and redo move through; a held
// button compares with the photo. The network status page covers the screen while the server works and
// when it failed. Its views come from the interface "RemoveObjectsViewController". Main thread only.
class RemoveObjectsViewController : public foundation::BaseController,
                                    public DrawingBoardDelegate,
                                    public foundation::BottomAdBanner {
public:
    using DoneHandle =
        std::function<void(RemoveObjectsViewController& screen, std::shared_ptr<gfx::Image> image)>;

    static constexpr const char* kMaskGuideShownKey = "hasShowRemoveObjectsMaskGuideViewController";
    static constexpr const char* kHelpAnimationShownKey = "RemoveObjectsViewControllerHasShowHelpAnimation";
    static constexpr float kSliderMinimum = 1;
    static constexpr float kSliderMaximum = 100;
    static constexpr float kSliderInitialValue = 35;
    // A mask pixel counts as brushed above this alpha; the brushed area then grows by this radius.
    static constexpr int kMaskThreshold = 100;
    static constexpr double kMaskDilateRadius = 15;

    // With the app's own server client and user defaults.
    RemoveObjectsViewController();
    // `defaults` (null: the standard ones) must outlive the screen.
    RemoveObjectsViewController(std::shared_ptr<aiservices::RemoveServices> service,
                                core::UserDefaults* defaults);
    ~RemoveObjectsViewController() override;

    // The picture on display and saved: the photo, later the step shown.
    std::shared_ptr<gfx::Image> image;
    // The photo; never changed.
    std::shared_ptr<gfx::Image> originalImage;
    // Run after the save page was pushed.
    DoneHandle doneHandle;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Button> helpButton;
    std::shared_ptr<ui::Label> redoStepLabel;
    std::shared_ptr<ui::Label> undoStepLabel;
    std::shared_ptr<ui::Button> redoButton;
    std::shared_ptr<ui::Button> undoButton;
    std::shared_ptr<DrawingBoard> drawingBoard;
    std::shared_ptr<foundation::EditSlider> sliderView;
    std::shared_ptr<ui::Label> sliderValueLabel;
    std::shared_ptr<ui::Label> sliderTitleLabel;
    std::shared_ptr<ui::Button> comparedButton;
    void setAdBannerView(std::shared_ptr<ui::View> view) { m_adBannerView = std::move(view); }
    void setAdBannerBottom(std::shared_ptr<ui::Constraint> bottom) { m_adBannerBottom = std::move(bottom); }

    // The background, made on first use.
    const std::shared_ptr<ui::GradientLayer>& gradientLayer();
    // The steps: the storage path of each step's picture, oldest first.
    const std::vector<std::string>& recorders() const { return m_recorders; }
    int recorderCurrentIndex() const { return m_recorderCurrentIndex; }
    bool helpAniIng() const { return m_helpAniIng; }
    const std::shared_ptr<aiservices::RemoveServices>& service() const { return m_service; }
    std::shared_ptr<foundation::NetworkStatusViewController> networkStatus() const {
        return m_networkStatus.lock();
    }
    bool isCancelled() const { return m_isCancelled; }
    // Where step `path` is kept on the device; none when the path may not be used as a file name.
    static std::optional<std::string> stepFile(const std::string& path);

    // Actions.
    virtual void save();
    virtual void showOriginalImage();
    virtual void showImage();
    virtual void showHelp();
    virtual void sliderTouchFinished(ui::Slider& slider);
    virtual void sliderValueChanged(ui::Slider& slider);
    virtual void close();
    void undo();
    void redo();

    // DrawingBoardDelegate: the end of a stroke.
    void didFinishDrawing(std::shared_ptr<gfx::Image> mask) override;
    // BottomAdBanner.
    std::shared_ptr<ui::View> adBannerView() const override { return m_adBannerView; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_adBannerBottom; }

    // The help button's attention flips, once per installation.
    void playHelpAnimation();
    void refreshStepButtons();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    virtual void setupViews();
    virtual void startJob(std::shared_ptr<gfx::Image> mask);
    virtual void handleResult(std::shared_ptr<gfx::Image> result, const std::string& resultPath,
                              const std::optional<std::string>& sourcePath);
    virtual void handleFailure(std::optional<foundation::KOServicesError> error);
    // The status page's try again and close.
    virtual void retryJob();
    virtual void closeJob();

private:
    core::UserDefaults& defaults() const;
    void showLoading();
    // The failed job's page, in words for `error` (none: a failure of the app's own).
    void showUnavailable(const std::optional<foundation::KOServicesError>& error);
    void showOnBoard(const std::shared_ptr<gfx::Image>& picture);
    void clearTrace();
    // Writes the step's file; false (logged) when its path is refused or it cannot be written.
    bool writeStep(const gfx::Image& picture, const std::string& path);
    void addStep(const std::string& path);
    // Moves to step `index` when its file reads; false otherwise.
    bool showStep(int index);
    void flipHelpButton(int flip);

    std::vector<std::string> m_recorders;
    int m_recorderCurrentIndex{0};
    bool m_helpAniIng{false};
    std::shared_ptr<aiservices::RemoveServices> m_service;
    std::weak_ptr<foundation::NetworkStatusViewController> m_networkStatus;
    bool m_isCancelled{false};
    // The job whose outcome the screen waits for; an outcome of an earlier one is dropped.
    std::uint64_t m_job{0};
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    std::shared_ptr<ui::View> m_adBannerView;
    std::shared_ptr<ui::Constraint> m_adBannerBottom;
    core::UserDefaults* m_defaults{nullptr};
};

} // namespace ai
