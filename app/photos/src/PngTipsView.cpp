/*
 * Shows the message about a successful save in a rounded, shadowed box, and works out the height
 * that the wrapped text needs.
 */
#include <photos/PngTipsView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>

#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

#include <algorithm>

namespace photos {

namespace {

constexpr double kSideInset = 16;
constexpr double kExtraHeight = 30;

} // namespace

void PngTipsView::initialize() {
    ui::View::initialize();
    m_label = ui::make<ui::Label>();
    m_label->setNumberOfLines(0);
    m_label->setText(foundation::LanguageUtil::stringWithKey("save_success_toast"));
    m_label->setFont(foundation::ScreenFonts::regular(14));
    m_label->setTextColor(foundation::ColorUtilities::text1());
    addSubview(m_label);
    setBackgroundColor(foundation::ColorUtilities::background1());
    layer()->setCornerRadius(8);
    layer()->setShadowColor(gfx::Color::black());
    layer()->setShadowOpacity(0.1);
    layer()->setShadowOffset({0, 2});
    layer()->setShadowRadius(8);
}

// The label is measured at the width that remains between the side insets: for 300 that is 300 - 2
// * 16 = 268. Text 34 high then asks for 34 + 30 = 64.
gfx::Size PngTipsView::sizeThatFits(gfx::Size size) const {
    gfx::Size fitting = m_label->sizeThatFits({std::max(0.0, size.width - 2 * kSideInset), size.height});
    fitting.height += kExtraHeight;
    return fitting;
}

void PngTipsView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect box = bounds();
    // The label takes the full height, so the extra 30 falls around the text.
    m_label->setFrame({kSideInset, 0, std::max(0.0, box.width() - 2 * kSideInset), box.height()});
}

} // namespace photos
