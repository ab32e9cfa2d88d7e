/*
 * Loads a picture from an address and covers the wait with an animated placeholder. The
 * placeholder is hidden whenever an image is set and shown when there is none; once a load ends
 * without an image it stays visible but stops moving.
 */
#include <foundation/NetworkImageView.h>

#include <foundation/ImageViewLoading.h>

#include <ui/Layer.h>

namespace foundation {

void NetworkImageView::initialize() {
    ImageView::initialize();
    setupPlaceholder();
}

void NetworkImageView::setupPlaceholder() {
    m_placeholderView = ui::make<NetworkImagePlaceholder>();
    m_placeholderView->setHidden(true);
    setContentMode(ui::ContentMode::ScaleAspectFill);
    addSubview(m_placeholderView);
}

void NetworkImageView::layoutSubviews() {
    ImageView::layoutSubviews();
    m_placeholderView->setFrame(bounds());
}

void NetworkImageView::setImageURL(std::optional<std::string> url) {
    m_imageURL = std::move(url);
    auto weak = weakAs<NetworkImageView>();
    // The qualifier is needed because the inherited setImage() hides the free function. The
    // callback holds the view weakly, so a running load doesn't keep it alive.
    foundation::setImage(*this, m_imageURL, nullptr, [weak](const net::ImageLoader::Result&) {
        if (auto view = weak.lock())
            view->loadCompletion();
    });
}

void NetworkImageView::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    layer()->setCornerRadius(radius);
    // The placeholder's animation draws in its own layer, so it needs the same radius.
    m_placeholderView->animationView()->layer()->setCornerRadius(radius);
}

void NetworkImageView::loadCompletion() {
    m_placeholderView->setHidden(image() != nullptr);
    // Nothing more will arrive: a placeholder still moving would promise a picture.
    if (!image())
        m_placeholderView->stop();
}

void NetworkImageView::didSetImage() {
    ImageView::didSetImage();
    m_placeholderView->setHidden(image() != nullptr);
}

} // namespace foundation
