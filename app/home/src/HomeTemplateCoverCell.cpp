/*
 * Draws a list cell as a picture that fills it, with an optional animation on top and a blurred
 * strip along the bottom that carries the title. The subviews are added from back to front, so the
 * strip, the title and the badge stay above the moving picture. The still image remains underneath
 * and is what shows when there is no animation.
 */
#include <home/HomeTemplateCoverCell.h>
#include <home/VectorNetworkAnimationView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImageView.h>
#include <foundation/ScreenFonts.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/VisualEffectView.h>

#include <gfx/Font.h>

namespace home {

namespace {

constexpr double kCornerRadius = 8;
constexpr double kTitleInset = 12;
constexpr double kBadgeSide = 16;

} // namespace

void HomeTemplateCoverCell::initialize() {
    CollectionViewCell::initialize();
    setupUI();
}

void HomeTemplateCoverCell::setupUI() {
    layer()->setCornerRadius(kCornerRadius);
    // Without clipping, the picture and the animation would cover the rounded corners.
    setClipsToBounds(true);
    m_imageView = ui::make<foundation::NetworkImageView>();
    addSubview(m_imageView);
    m_animationView = ui::make<VectorNetworkAnimationView>();
    m_animationView->setHidden(true);
    addSubview(m_animationView);
    m_blurView = ui::make<ui::VisualEffectView>(ui::VisualEffectView::Style::Light);
    m_blurView->layer()->setCornerRadius(kCornerRadius);
    m_blurView->setClipsToBounds(true);
    addSubview(m_blurView);
    m_titleLabel = ui::make<ui::Label>();
    m_titleLabel->setTextColor(foundation::ColorUtilities::text1());
    m_titleLabel->setFont(foundation::ScreenFonts::semibold(12));
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Left);
    addSubview(m_titleLabel);
    m_typeIcon = ui::make<ui::ImageView>();
    addSubview(m_typeIcon);
}

// Called each time the cell is filled, so a URL left by an earlier item has to be replaced even by
// none. The view learns the URL before it is told to load; without one it is hidden, and the load
// call is still made.
void HomeTemplateCoverCell::setAnimationUrl(std::optional<std::string> url) {
    m_animationUrl = std::move(url);
    m_animationView->setAnimationUrl(m_animationUrl);
    m_animationView->setHidden(!m_animationUrl);
    m_animationView->loadAnimation();
}

void HomeTemplateCoverCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    double w = bounds().width();
    double h = bounds().height();
    m_imageView->setFrame(bounds());
    m_animationView->setFrame(bounds());
    m_blurView->setFrame({0, h - kStripHeight, w, kStripHeight});
    // The title shares the strip's band and keeps 12 points free on both sides: a cell 160 wide
    // leaves it 136.
    m_titleLabel->setFrame({kTitleInset, h - kStripHeight, w - 2 * kTitleInset, kStripHeight});
    // In a cell 160 wide the badge spans x 142 to 158, two points from the edge.
    m_typeIcon->setFrame({w - kBadgeSide - 2, 2, kBadgeSide, kBadgeSide});
}

} // namespace home
