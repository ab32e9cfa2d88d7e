/*
 * Forms a loupe from a shadow view and, above it, a clipped view that draws the magnified content.
 * Values given to the setters are passed on to that content view, which initialize must have
 * created.
 */
#include <cutout/MangifyView.h>

#include <cutout/MangifyRenderView.h>

#include <ui/Layer.h>

namespace cutout {

namespace {

constexpr double cornerRadius = 8;

} // namespace

void MangifyView::initialize() {
    ui::View::initialize();
    // The shadow has its own view because clipping the content to its rounded corners would cut
    // the shadow off too. Both use the same corner radius, so the black shape stays hidden behind
    // the content.
    m_shadowView = ui::make<ui::View>(bounds());
    m_shadowView->setBackgroundColor(gfx::Color::black());
    auto& shadow = *m_shadowView->layer();
    shadow.setCornerRadius(cornerRadius);
    shadow.setShadowColor(gfx::Color::grey(0, 0.5));
    shadow.setShadowOffset({0, 0});
    shadow.setShadowRadius(4);
    shadow.setShadowOpacity(1);

    m_contentView = ui::make<MangifyRenderView>(bounds());
    auto& content = *m_contentView->layer();
    content.setBorderWidth(2);
    content.setBorderColor(gfx::Color::white());
    content.setCornerRadius(cornerRadius);
    m_contentView->setClipsToBounds(true);

    addSubview(m_shadowView);
    addSubview(m_contentView);
}

void MangifyView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_contentView->setFrame(bounds());
    m_shadowView->setFrame(bounds());
}

std::shared_ptr<ui::View> MangifyView::renderView() const {
    return m_contentView->renderView();
}

void MangifyView::setRenderView(const std::shared_ptr<ui::View>& view) {
    m_contentView->setRenderView(view);
}

// Requests a redraw, unlike the setters for background and zoom; setting those first lets one
// redraw pick up everything.
void MangifyView::setRenderPoint(gfx::Point point) {
    m_renderPoint = point;
    m_contentView->setRenderPoint(point);
    m_contentView->setNeedsDisplay();
}

void MangifyView::setBgColor(const gfx::Color& color) {
    m_bgColor = color;
    m_contentView->setBgColor(color);
}

void MangifyView::setZoomScale(double scale) {
    m_zoomScale = scale;
    m_contentView->setZoomScale(scale);
}

} // namespace cutout
