/*
 * Shows the lasso hint as a picture with one line of text beneath it. setupUI creates both views
 * without frames, and layoutTips places them once the panel's top is known.
 */
#include <help/HelpTipsForLassoViewController.h>

#include "TipsPanelCopy.h"

#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

namespace help {

namespace {

constexpr gfx::Size pictureSize{205, 162};
constexpr double pictureTop = 230;
constexpr double lineGap = 30;

} // namespace

void HelpTipsForLassoViewController::setupUI() {
    auto& root = *view();
    m_tipImageView = ui::make<ui::ImageView>();
    m_tipImageView->setImage(ui::ImageAssets::named("lasso_help_arrow"));
    m_tipLabel = ui::make<ui::Label>();
    m_tipLabel->setText(foundation::LanguageUtil::stringWithKey("cutout_guid_desc"));
    m_tipLabel->setTextColor(gfx::Color::white());
    m_tipLabel->setFont(TipsPanelCopy::font());
    m_tipLabel->setTextAlignment(gfx::TextAlignment::Center);
    // The label's frame is just 14 points high, which leaves no room for a second line.
    m_tipLabel->setNumberOfLines(1);
    root.addSubview(m_tipImageView);
    root.addSubview(m_tipLabel);
}

void HelpTipsForLassoViewController::layoutTips(double top, double) {
    const double screen = foundation::screenWidth();
    // The picture is centred on the screen, at x = 85 for a width of 375. Its top is 230 below the
    // given top, so the text starts at top + 230 + 162 + 30 = top + 422.
    m_tipImageView->setFrame(
        {screen / 2 - pictureSize.width / 2, top + pictureTop, pictureSize.width, pictureSize.height});
    m_tipLabel->setFrame({20, m_tipImageView->frame().maxY() + lineGap, screen - 40, 14});
}

} // namespace help
