/*
 * Styles and lays out one list cell through its outlets. The fixed look is set once, after the
 * outlets are connected; the selected look is derived from one stored flag and applied again
 * whenever the flag or the appearance changes. Layout places the views by hand, with the cover on
 * top and the name below it. Each outlet is tested before use, so a partly connected cell still
 * works.
 */
#include <avatar/AvatarListCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImageView.h>

#include <ui/Label.h>
#include <ui/Layer.h>

#include <algorithm>
#include <initializer_list>

namespace avatar {

namespace {

constexpr double kRecreateHeight = 30;
constexpr double kRecreateInset = 8;

} // namespace

void AvatarListCell::awakeFromNib() {
    if (selectedMaskView)
        selectedMaskView->setHidden(true);
    if (containerView) {
        containerView->setClipsToBounds(true);
        containerView->layer()->setCornerRadius(kCornerRadius);
        containerView->layer()->setBorderWidth(kBorderWidth);
    }
    if (recreateView) {
        ui::Layer& badge = *recreateView->layer();
        // Half of 30 gives a radius of 15 and so round ends, as long as layout keeps that height.
        badge.setCornerRadius(kRecreateHeight / 2);
        badge.setShadowColor(gfx::Color::black());
        badge.setShadowOpacity(0.6);
        badge.setShadowOffset({0, 1});
        badge.setShadowRadius(2);
    }
    if (recreateLabel) {
        recreateLabel->setText(foundation::LanguageUtil::stringWithKey("text_recreate"));
        // A long translation stays on one line and shrinks, down to half its font size, before it
        // is cut.
        recreateLabel->setAdjustsFontSizeToFitWidth(true);
        recreateLabel->setMinimumScaleFactor(0.5);
        recreateLabel->setNumberOfLines(1);
    }
    // Replaces the default looks with those of the current flag, so a new cell is right before
    // anyone calls setHasSelected.
    updateSelection();
}

void AvatarListCell::setHasSelected(bool selected) {
    m_hasSelected = selected;
    updateSelection();
}

void AvatarListCell::updateSelection() {
    const gfx::UserInterfaceStyle style = traitCollection().userInterfaceStyle;
    if (containerView) {
        gfx::Color border = m_hasSelected ? foundation::ColorUtilities::mainColor()
                                          : foundation::ColorUtilities::background5();
        // A layer keeps a fixed colour, so the dynamic one is resolved for the current light or
        // dark style first.
        containerView->layer()->setBorderColor(border.resolved(style));
    }
    if (recreateView)
        recreateView->setHidden(!m_hasSelected);
    if (selectedMaskView)
        selectedMaskView->setHidden(!m_hasSelected);
}

void AvatarListCell::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::CollectionViewCell::traitCollectionDidChange(previous);
    if (imageView)
        imageView->layer()->setBorderColor(
            foundation::ColorUtilities::background5().resolved(traitCollection().userInterfaceStyle));
    // Layer colours are resolved when set: the frame follows the new appearance only when set again.
    updateSelection();
}

void AvatarListCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Rect area = contentView()->bounds();
    // The name takes its share first and the cover gets the rest; the clamp keeps a cell shorter
    // than the name from having a negative height.
    const double coverHeight = std::max(0.0, area.height() - kNameHeight);
    const gfx::Rect cover{0, 0, area.width(), coverHeight};
    if (containerView)
        containerView->setFrame(cover);
    // These views sit inside the container, so their frames start at its origin, not at the
    // cell's.
    const gfx::Rect inside{0, 0, area.width(), coverHeight};
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{imageView, selectedMaskView, loadingView}) {
        if (view)
            view->setFrame(inside);
    }
    if (recreateView) {
        // The badge is centred on the cover's height. In a cell 114 wide it is 114 - 16 = 98 wide,
        // and its label, inset once more, is 82.
        const double width = std::max(0.0, area.width() - 2 * kRecreateInset);
        recreateView->setFrame({kRecreateInset, (coverHeight - kRecreateHeight) / 2, width, kRecreateHeight});
        if (recreateLabel)
            recreateLabel->setFrame(
                {kRecreateInset, 0, std::max(0.0, width - 2 * kRecreateInset), kRecreateHeight});
    }
    if (styleNameLabel)
        styleNameLabel->setFrame({0, coverHeight, area.width(), kNameHeight});
}

} // namespace avatar
