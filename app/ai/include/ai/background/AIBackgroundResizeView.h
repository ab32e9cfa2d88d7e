#pragma once

#include <ui/GestureRecognizerDelegate.h>
#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>

namespace gfx {
class Image;
}
namespace ui {
class GestureRecognizer;
class ImageView;
} // namespace ui

namespace ai {

class AIBackgroundResizeMaskView;

// The AI background placement: the photo inside the canvas frame of the mask above it, moved with one
// finger, scaled about the fingers with two and fitted again with a double tap. Until the first pinch
// every layout pass fits the photo again. On release the photo is kept between a quarter of the frame
// and four times it, and at least a tenth of it inside the frame. renderPlacement() draws what lies
// inside the frame into a transparent picture whose long side is 800 pixels. Create with
// ui::make<AIBackgroundResizeView>(frame); main thread only.
class AIBackgroundResizeView : public ui::View, public ui::GestureRecognizerDelegate {
public:
    using ui::View::View;
    using Image = std::shared_ptr<gfx::Image>;

    static constexpr double kRenderSide = 800;
    static constexpr double kResetDuration = 0.25;
    static constexpr double kMaximumScale = 4;
    static constexpr double kMinimumScale = 0.25;
    static constexpr double kKeptInside = 0.1;

    // The photo; the owner shows it in imageView() as well.
    const Image& image() const { return m_image; }
    void setImage(Image image) { m_image = std::move(image); }
    const std::shared_ptr<AIBackgroundResizeMaskView>& resizeMaskView() const { return m_resizeMaskView; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    bool shouldLayoutSubview() const { return m_shouldLayoutSubview; }
    void setShouldLayoutSubview(bool should) { m_shouldLayoutSubview = should; }
    const std::optional<gfx::Point>& scaleAnchorPoint() const { return m_scaleAnchorPoint; }

    // Centres the photo and fits it inside the frame, never above its own size.
    virtual void resetImageLayout();
    // What lies inside the frame, 800 pixels on the long side, transparent where no photo is; none
    // without a photo or a frame. The work is done off the main thread; `completion` runs on the main
    // queue.
    void renderPlacement(std::function<void(Image)> completion);

    // The gestures.
    void handleScale(ui::GestureRecognizer& recognizer);
    void handleMove(ui::GestureRecognizer& recognizer);
    void handleDoubleTap(ui::GestureRecognizer& recognizer);
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& recognizer,
                                                        ui::GestureRecognizer& other) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

    virtual void setupViews();

private:
    void clampImageScale();
    void clampImagePosition();
    void setGridHidden(bool hidden);

    Image m_image;
    std::shared_ptr<AIBackgroundResizeMaskView> m_resizeMaskView;
    std::shared_ptr<ui::ImageView> m_imageView;
    bool m_shouldLayoutSubview{true};
    std::optional<gfx::Point> m_scaleAnchorPoint;
};

} // namespace ai
