#pragma once

#include <foundation/NetworkImageView.h>

namespace foundation {

// A network image view that can cover its picture with a heavily blurred, darkened copy of the same size
// (a Gaussian blur of 80 pixels, then −0.8 EV), for backdrops behind a sharp picture. Main thread only.
class BlurNetworkImageView : public NetworkImageView {
public:
    using NetworkImageView::NetworkImageView;

    static constexpr double kBlurRadius = 80;
    static constexpr double kExposure = -0.8;

    const std::shared_ptr<ui::ImageView>& blurImageView() const { return m_blurImageView; }

    double blurRadius() const { return m_blurRadius; }
    // Above 0 the blurred copy shows; the value only switches it (the blur is always 80 pixels).
    void setBlurRadius(double radius);

    // Also gives the mode to the blurred copy.
    void setContentMode(ui::ContentMode mode);

    // The blurred, darkened copy of `image` at its own pixel size (scale 1); null when it cannot be made.
    static std::shared_ptr<gfx::Image> blurredImage(const gfx::Image& image);

protected:
    void setupPlaceholder() override;
    void layoutSubviews() override;
    void didSetImage() override;
    virtual void updateBlurImage();

private:
    std::shared_ptr<ui::ImageView> m_blurImageView;
    double m_blurRadius{0};
};

} // namespace foundation
