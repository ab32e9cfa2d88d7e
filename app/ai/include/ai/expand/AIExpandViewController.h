#pragma once

#include <ai/expand/AIExpandView.h>

#include <foundation/BaseController.h>
#include <foundation/CanvasSetting.h>
#include <foundation/PopByGestureRecognizerDelegate.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace aiservices {
class AIExpandService;
}
namespace foundation {
class NetworkStatusViewController;
class ProportionSliderView;
} // namespace foundation
namespace gfx {
class Image;
}
namespace ui {
class Button;
}

namespace ai {

class AIExpandAspectRatioView;
class AIExpandCustomResizeView;
class AIExpandPresent;
class AIExpandResizeView;
class AIExpandSegmentMenuView;
class ExpandResultCompareView;

// The AI expand screen: the user grows the canvas around the photo by a proportion, to an aspect ratio or
// by dragging a free frame, and the server paints the new border. Each result is a step of a history with
// undo and redo; save hands the current step to the save page. Its views come from the interface
// "AIExpandViewController". Main thread only.
class AIExpandViewController : public foundation::BaseController,
                               public AIExpandView,
                               public foundation::PopByGestureRecognizerDelegate {
public:
    using DoneHandle = std::function<void(AIExpandViewController& screen, std::shared_ptr<gfx::Image> image)>;

    // With the app's own server client.
    AIExpandViewController();
    explicit AIExpandViewController(std::shared_ptr<aiservices::AIExpandService> service);
    ~AIExpandViewController() override;

    // The photo; set before the view loads.
    std::shared_ptr<gfx::Image> originalImage;
    // Opened from the AI background result page (pushed there).
    bool isFromAIBackground{false};
    // Run after the save page was pushed.
    DoneHandle doneHandle;
    // Width over height of the canvas laid out in mainContainerView.
    double aspectRatio{1};
    // The photo the canvas shows: the current step's result.
    std::shared_ptr<gfx::Image> currentShowImage;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Button> redoButton;
    std::shared_ptr<ui::Button> undoButton;
    std::shared_ptr<ui::Button> backButton;
    std::shared_ptr<ui::Button> saveButton;
    std::shared_ptr<ui::Button> helpButton;
    std::shared_ptr<ui::Button> expandButton;
    std::shared_ptr<AIExpandSegmentMenuView> segmentMenu;
    std::shared_ptr<ui::View> mainContainerView;
    std::shared_ptr<foundation::ProportionSliderView> proportionSliderView;
    std::shared_ptr<AIExpandAspectRatioView> aspectRatioView;
    // Covers the expand button while there is nothing to expand.
    std::shared_ptr<ui::View> expandMaskView;
    std::shared_ptr<ExpandResultCompareView> resultView;

    const std::shared_ptr<AIExpandResizeView>& proportionResizeView() const { return m_proportionResizeView; }
    const std::shared_ptr<AIExpandCustomResizeView>& customResizeView() const { return m_customResizeView; }
    std::shared_ptr<foundation::NetworkStatusViewController> networkStatus() const {
        return m_networkStatus.lock();
    }
    const std::shared_ptr<AIExpandPresent>& presenter() const { return m_present; }

    virtual void setupUI();
    // Sizes the fixed-shape canvas to aspectRatio inside mainContainerView, the free one to all of it.
    virtual void layoutCanvas();
    virtual void updateUndoRedoButtons();
    // The segment menu chose proportion (0) or custom.
    virtual void switchResizeType(int index);
    virtual void applyAspectSetting(const foundation::CanvasSetting& setting);
    virtual void showDiscardAlert();
    virtual void updateExpandMaskView();
    virtual void showMoveImageGuideIfNeeded();
    virtual void showHistoryGuideIfNeeded();
    virtual void playHelpAnimationIfNeeded();

    // Button actions.
    virtual void expandImage();
    virtual void showHelp();
    virtual void close();
    virtual void undo();
    virtual void redo();
    virtual void saveResult();

    // AIExpandView.
    void showProcessing() override;
    void finishProcessing(bool failed, const std::optional<foundation::KOServicesError>& error) override;
    void showStep(std::shared_ptr<gfx::Image> result, bool nsfw, std::shared_ptr<gfx::Image> input,
                  bool isNewResult, gfx::Rect frame, gfx::Size canvasSize) override;
    void shakeExpandButton() override;
    void openSavePage(std::shared_ptr<gfx::Image> image) override;

    // PopByGestureRecognizerDelegate: the edge swipe leaves only an untouched screen opened from AI
    // background.
    bool canPopByGestureRecognizer() const override;

    static constexpr std::string_view kResizeTypeKey = "kExpandResizeTypeDefaultValue";
    static constexpr std::string_view kProportionKey = "kProportionDefaultValue";
    static constexpr std::string_view kAspectKey = "kExpandAspectDefaultValue";
    static constexpr std::string_view kMoveImageGuideKey = "kHasShowMoveImageGuide";
    static constexpr std::string_view kHistoryGuideKey = "kHasShowAIExpandHistoryGuide";
    static constexpr std::string_view kHelpAnimationKey = "kHasShowAIExpandHelpAnimation";

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    bool isCustomMode() const;
    // The option in force in the strip, if any.
    std::optional<foundation::CanvasSetting> selectedSetting() const;
    // Width over height of the shown photo; 1 without one.
    double photoRatio() const;
    double proportionFactor() const;
    void setExpandTitle(std::string_view key);
    // Back to editing after the canvas changed.
    void canvasChanged();
    void revealResult();

    std::shared_ptr<AIExpandPresent> m_present;
    std::shared_ptr<AIExpandResizeView> m_proportionResizeView;
    std::shared_ptr<AIExpandCustomResizeView> m_customResizeView;
    std::weak_ptr<foundation::NetworkStatusViewController> m_networkStatus;
};

} // namespace ai
