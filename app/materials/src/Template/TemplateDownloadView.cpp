/*
 * Shows a template's cover with a progress bar under it while the template downloads. initialize
 * creates both subviews, so it has to run before a cover address is set or a layout takes place. A
 * new aspect takes effect at the next layout.
 */
#include <materials/Template/TemplateDownloadView.h>

#include <materials/Template/DownloadProgressView.h>

#include <foundation/NetworkImageView.h>

#include <cmath>

namespace materials {

void TemplateDownloadView::initialize() {
    View::initialize();
    setAccessibilityLabel("Template Download Progress");
    m_imageView = ui::make<foundation::NetworkImageView>(gfx::Rect{});
    addSubview(m_imageView);
    m_progress = ui::make<DownloadProgressView>();
    addSubview(m_progress);
}

void TemplateDownloadView::setCoverURL(std::optional<std::string> url) {
    m_coverURL = std::move(url);
    loadCover();
}

void TemplateDownloadView::loadCover() {
    m_imageView->setImageURL(m_coverURL);
}

void TemplateDownloadView::setAspect(double aspect) {
    m_aspect = aspect;
    setNeedsLayout();
}

void TemplateDownloadView::layoutSubviews() {
    View::layoutSubviews();
    const auto size = bounds().size;
    const double width = size.width;
    const double height = size.height;
    // Fits the cover inside the view without changing its aspect. In a 300 by 400 view, aspect 1
    // exceeds 0.75 and gives 300 by 300, while aspect 0.5 gives 200 by 400. The height test comes
    // first to avoid dividing by zero.
    gfx::Size cover = height > 0 && m_aspect > width / height
                          ? gfx::Size{width, std::ceil(width / m_aspect)}
                          : gfx::Size{std::ceil(height * m_aspect), height};
    m_imageView->setBounds({0, 0, cover.width, cover.height});
    m_imageView->setCenter({width / 2, height / 2});
    // The bar's place is read from the image's frame, so the bounds and centre have to be set
    // first. The 300 by 300 cover above ends at 350, where the bar begins.
    m_progress->setFrame({0, m_imageView->frame().maxY(), width, barHeight});
}

} // namespace materials
