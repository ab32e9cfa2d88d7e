/*
 * Draws a list cell as a rounded, bordered container with a still image and an initially hidden
 * animation view, plus a type badge and a try badge near the top right corner. `initialize` builds
 * the views and `layoutSubviews` places them. A derived cell can shape the result at two points:
 * `addTitleLabel`, called during setup, and `containerFrame`, which decides how much of the cell
 * the picture takes.
 */
#include <home/CoreNetworkAnimationView.h>
#include <home/HomeTemplateCell.h>
#include <home/TryBadge.h>

#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImageView.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>

namespace home {

namespace {

constexpr double kCornerRadius = 8;
constexpr double kBorderWidth = 0.5;

} // namespace

void HomeTemplateCell::initialize() {
    CollectionViewCell::initialize();
    setupUI();
}

void HomeTemplateCell::setupUI() {
    m_imageContainerView = ui::make<ui::View>();
    m_imageContainerView->setClipsToBounds(true);
    m_imageContainerView->layer()->setCornerRadius(kCornerRadius);
    m_imageContainerView->layer()->setBorderWidth(kBorderWidth);
    // Must come after the container is made, since it colours the container and its layer.
    applyBorderStyle();
    addSubview(m_imageContainerView);

    m_imageView = ui::make<foundation::NetworkImageView>();
    m_imageContainerView->addSubview(m_imageView);
    m_animationView = ui::make<CoreNetworkAnimationView>();
    m_animationView->setHidden(true);
    m_imageContainerView->addSubview(m_animationView);

    // The badges and the title go on the cell and not in the container, which clips its content
    // and would cut whatever reaches past its edge.
    m_typeIcon = ui::make<ui::ImageView>();
    addSubview(m_typeIcon);
    // Called between the two badges, so a title added here lies above the type badge and below the
    // try badge.
    addTitleLabel();
    m_tryIcon = ui::make<ui::ImageView>(TryBadge::image());
    m_tryIcon->setHidden(true);
    addSubview(m_tryIcon);
}

void HomeTemplateCell::setIsHiddenBorder(bool hidden) {
    m_isHiddenBorder = hidden;
    applyBorderStyle();
}

void HomeTemplateCell::applyBorderStyle() {
    gfx::UserInterfaceStyle style = traitCollection().userInterfaceStyle;
    ui::Layer& layer = *m_imageContainerView->layer();
    if (m_isHiddenBorder) {
        layer.setBorderColor(gfx::Color::clear());
        m_imageContainerView->setBackgroundColor(gfx::Color::clear());
    } else {
        gfx::Color border =
            foundation::ColorUtilities::dynamic(gfx::Color::grey(0.1), gfx::Color::grey(0.92));
        // The layer gets the colour of one style and does not follow a later change by itself. The
        // home screen reloads its list on such a change, and filling the cell calls
        // setIsHiddenBorder, which brings this up to date.
        layer.setBorderColor(border.resolved(style));
        m_imageContainerView->setBackgroundColor(foundation::ColorUtilities::background1());
    }
    layer.setBorderWidth(kBorderWidth);
}

gfx::Rect HomeTemplateCell::containerFrame() const {
    return bounds();
}

void HomeTemplateCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    double w = bounds().width();
    m_imageContainerView->setFrame(containerFrame());
    // Read after the container has its new frame; the image and the animation are placed in the
    // container's own coordinates.
    gfx::Rect inner = m_imageContainerView->bounds();
    m_imageView->setFrame(inner);
    m_animationView->setFrame(inner);
    m_typeIcon->setFrame({w - kBadgeSide - 2, 2, kBadgeSide, kBadgeSide});
    m_tryIcon->setFrame({w - kTryBadgeOverhang, 0, kTryBadgeWidth, kBadgeSide});
}

} // namespace home
