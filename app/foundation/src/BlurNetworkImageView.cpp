#include <foundation/BlurNetworkImageView.h>

#include <gfx/ExposureAdjust.h>
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>

namespace foundation {

void BlurNetworkImageView::setupPlaceholder() {
    // Called from the base's set-up, before any member of this class is used.
    m_blurImageView = ui::make<ui::ImageView>();
    NetworkImageView::setupPlaceholder();
    m_blurImageView->setContentMode(contentMode());
    addSubview(m_blurImageView);
}

void BlurNetworkImageView::layoutSubviews() {
    NetworkImageView::layoutSubviews();
    m_blurImageView->setFrame(bounds());
}

void BlurNetworkImageView::setContentMode(ui::ContentMode mode) {
    NetworkImageView::setContentMode(mode);
    m_blurImageView->setContentMode(mode);
}

void BlurNetworkImageView::setBlurRadius(double radius) {
    m_blurRadius = radius;
    updateBlurImage();
}

void BlurNetworkImageView::didSetImage() {
    NetworkImageView::didSetImage();
    updateBlurImage();
}

void BlurNetworkImageView::updateBlurImage() {
    if (!m_blurImageView)
        return;
    if (!(m_blurRadius > 0) || !image()) {
        m_blurImageView->setImage(nullptr);
        return;
    }
    m_blurImageView->setImage(blurredImage(*image()));
}

std::shared_ptr<gfx::Image> BlurNetworkImageView::blurredImage(const gfx::Image& image) {
    // The blur keeps the source's pixel size, so nothing grown at the border needs cutting away.
    auto blurred = gfx::GaussianBlur::apply(image, kBlurRadius);
    if (!blurred)
        return nullptr;
    auto darker = gfx::ExposureAdjust::apply(*blurred, kExposure);
    if (!darker)
        return nullptr;
    // The bitmap's own pixels, as the blur rendered them: scale 1, upright.
    return darker->withScale(1, gfx::Image::Orientation::Up);
}

} // namespace foundation
