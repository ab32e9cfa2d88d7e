#pragma once

#include <foundation/BaseController.h>

#include <functional>
#include <memory>

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
}

namespace cutout {

class CoreMLManager;

// The small sheet the photo picker lays over itself to hand a picked photo on already cut: it shows the
// photo, runs the on-device portrait segmentation with the AI loading animation, shows the result tinted
// for a moment and calls `complete` once with the cut-out (trimmed to its visible pixels) and the mask,
// after the picker's interstitial when one is ready. Its view comes from the interface file
// "SimplifyAICutoutViewController" (cutout::registerInterfaces). Main thread only.
class SimplifyAICutoutViewController : public foundation::BaseController {
public:
    using Complete =
        std::function<void(std::shared_ptr<gfx::Image> cutout, std::shared_ptr<gfx::Image> mask)>;

    // The photo to cut; set before the view loads.
    std::shared_ptr<gfx::Image> image;
    // Called once with the result; never after cancelAiCutout.
    Complete complete;

    // Outlets, connected by the interface file.
    const std::shared_ptr<ui::View>& containerView() const { return m_containerView; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    void setOutlets(std::shared_ptr<ui::View> containerView, std::shared_ptr<ui::ImageView> imageView);

    // Made on first use over the process's shared segmentation; a test may give its own first.
    CoreMLManager& coreMLManager();
    void setCoreMLManager(std::shared_ptr<CoreMLManager> manager) { m_coreMLManager = std::move(manager); }

    // The cancel button: the sheet leaves its host; a running segmentation's result is dropped.
    void cancelAiCutout();
    // Hands the result to `complete`, after the picker's interstitial when one is ready.
    void finish(std::shared_ptr<gfx::Image> cutout, std::shared_ptr<gfx::Image> mask);
    // The backdrop pattern for the current appearance.
    void updateBackground();

protected:
    void viewDidLoad() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void startCutout();

    std::shared_ptr<ui::View> m_containerView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<CoreMLManager> m_coreMLManager;
};

} // namespace cutout
