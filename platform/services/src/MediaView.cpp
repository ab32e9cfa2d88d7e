/*
 * Shows the main image of the given content scaled to fit, or no image when content is absent.
 */
#include <services/MediaView.h>

namespace services {

void MediaView::initialize() {
    ui::ImageView::initialize();
    setContentMode(ui::ContentMode::ScaleAspectFit);
}

void MediaView::setMediaContent(std::optional<MediaContent> content) {
    m_mediaContent = std::move(content);
    setImage(m_mediaContent ? m_mediaContent->mainImage : nullptr);
}

} // namespace services
