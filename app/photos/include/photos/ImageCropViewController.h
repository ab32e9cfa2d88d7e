#pragma once

#include <photos/CropMarqueeView.h>

#include <foundation/BaseController.h>
#include <foundation/CanvasSetting.h>

#include <ui/ScrollViewDelegate.h>

#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class AspectOptionsView;
}

namespace gfx {
class Image;
}

namespace ui {
class Button;
class ImageView;
class ScrollView;
} // namespace ui

namespace photos {

class ImageCropContentView;

// Crops a photo to a canvas aspect: the photo in a zoomable area whose frame is the crop area, the marquee
// over it and the strip of aspect choices below. The opener sets `image`, `originalAspect`,
// `selectedAspectSetting` and `complete`, pushes the screen, and pops it once `complete` has the crop.
// Its view and outlets come from the interface "ImageCropViewController". Main thread only.
class ImageCropViewController : public foundation::BaseController,
                                public ui::ScrollViewDelegate,
                                public CropMarqueeViewDelegate {
public:
    static constexpr double kMinimumZoom = 1;
    static constexpr double kMaximumZoom = 10;

    // Receives the crop (a foundation::CropImage) and the aspect choice in force.
    std::function<void(std::shared_ptr<gfx::Image>, std::optional<foundation::CanvasSetting>)> complete;
    std::optional<foundation::CanvasSetting> selectedAspectSetting;
    double originalAspect{1.0};
    double contentInset{24.0};
    std::shared_ptr<gfx::Image> image;

    // Outlets, connected by the interface.
    std::shared_ptr<ImageCropContentView> contentView;
    std::shared_ptr<foundation::AspectOptionsView> aspectOptionsView;
    std::weak_ptr<ui::Button> backButton;
    std::weak_ptr<ui::Button> confirmButton;

    const std::shared_ptr<ui::ImageView>& imageView();
    const std::shared_ptr<CropMarqueeView>& cropView();
    const std::shared_ptr<ui::ScrollView>& scrollView();
    // The crop aspect in force, width ÷ height.
    double aspect() const { return m_aspect; }

    gfx::Rect clipRectToImage(CropMarqueeView& marquee, const gfx::Rect& rect) override;
    virtual void applyCropRect(CropMarqueeView& marquee, const gfx::Rect& rect);
    virtual void presentCustomAspect(const foundation::CanvasSetting& setting);
    virtual void confirmCrop();
    virtual void layoutCropArea();

    // The strip's question: applies the tapped choice, or opens the custom dialog and answers false.
    bool aspectChanged(const foundation::CanvasSetting& setting);

    void back();
    void confirm() { confirmCrop(); }

    ui::View* viewForZooming(ui::ScrollView&) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    double m_aspect{1.0};
    // The content area size of the last crop layout.
    std::optional<gfx::Size> m_laidOutArea;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<CropMarqueeView> m_cropView;
    std::shared_ptr<ui::ScrollView> m_scrollView;
};

} // namespace photos
