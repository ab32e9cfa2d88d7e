/*
 * Shows one tool as a round button with a badge near its top and a centred name below. The
 * subviews are made empty and filled from outside; the layout pass then sizes them from the tile's
 * width, the badge image and the label's width limit.
 */
#include <home/MoreTools/MoreToolsItemView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>
#include <gfx/Image.h>
#include <gfx/TextAttributes.h>

#include <limits>

namespace home {

void MoreToolsItemView::setLabelMaxWidth(double width) {
    m_labelMaxWidth = width;
    setNeedsLayout();
}

void MoreToolsItemView::initialize() {
    View::initialize();
    setupUI();
}

void MoreToolsItemView::setupUI() {
    m_button = ui::make<ui::Button>(ui::Button::Type::Custom);
    addSubview(m_button);
    m_label = ui::make<ui::Label>();
    m_label->setTextColor(foundation::ColorUtilities::text1());
    m_label->setNumberOfLines(kLabelLines);
    m_label->setTextAlignment(gfx::TextAlignment::Center);
    m_label->setFont(foundation::ScreenFonts::medium(kFontSize));
    addSubview(m_label);
    m_typeIcon = ui::make<ui::ImageView>();
    addSubview(m_typeIcon);
}

void MoreToolsItemView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().size.width;

    // The width follows the image's proportions, so a 60 by 30 image becomes twice as wide as the
    // fixed height. Without an image, or with an empty one, the badge stays square and nothing is
    // divided by zero.
    double badgeWidth = kBadgeHeight;
    if (const auto& badge = m_typeIcon->image()) {
        const gfx::Size size = badge->size();
        if (size.width > 0 && size.height > 0)
            badgeWidth = kBadgeHeight * size.width / size.height;
    }
    m_typeIcon->setFrame({kBadgeX, 0, badgeWidth, kBadgeHeight});

    m_button->setFrame({0, 0, width, width});
    m_button->layer()->setCornerRadius(width / 2);

    // A negative limit stands for "not set" and falls back to the tile's width. A larger limit
    // lets the name stick out evenly: 80 points on a 60-point tile start at -10.
    const double limit = m_labelMaxWidth < 0 ? width : m_labelMaxWidth;
    const gfx::Size fitted = m_label->sizeThatFits({limit, std::numeric_limits<double>::max()});
    m_label->setFrame({(width - fitted.width) / 2, width + kLabelGap, fitted.width, fitted.height});
}

} // namespace home
