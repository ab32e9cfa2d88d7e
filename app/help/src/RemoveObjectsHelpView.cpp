#include <help/RemoveObjectsHelpView.h>

#include "HelpCard.h"

#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/KOAnimationView.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <ui/Layer.h>

#include <gfx/AttributedString.h>
#include <gfx/TextLayout.h>

#include <string>

namespace help {

void RemoveObjectsHelpView::initialize() {
    ui::View::initialize();
    const double width = HelpCard::animationWidth();
    m_ani1TitleLabel = ui::make<foundation::BaseLabel>(
        gfx::Rect{HelpCard::inset, HelpCard::inset, width, HelpCard::labelHeight});
    m_ani1TitleLabel->setNumberOfLines(0);
    const std::string text = foundation::LanguageUtil::stringWithKey("remove_guid_desc");
    m_ani1TitleLabel->setText(text);
    m_ani1TitleLabel->setTextColor(foundation::ColorUtilities::text1());
    m_ani1TitleLabel->setFont(HelpCard::descriptionFont());
    gfx::TextAttributes attributes;
    attributes.font = HelpCard::descriptionFont();
    const double needed =
        gfx::TextLayout::measure(gfx::AttributedString(text, attributes), {width, gfx::TextLayout::unlimited})
            .height;
    m_ani1TitleLabel->setFrame({HelpCard::inset, HelpCard::inset, width, needed + 1});

    m_ani1View =
        ui::make<foundation::KOAnimationView>(gfx::Rect{HelpCard::inset, HelpCard::animationY, width, width});
    m_ani1View->animationView()->play();

    m_ani1ContentView = ui::make<ui::View>();
    m_ani1ContentView->layer()->setCornerRadius(8);
    m_ani1ContentView->setBackgroundColor(foundation::ColorUtilities::background1());
    m_ani1ContentView->addSubview(m_ani1TitleLabel);
    m_ani1ContentView->addSubview(m_ani1View);
    m_ani1View->setFrame({HelpCard::inset, m_ani1TitleLabel->frame().maxY() + HelpCard::inset, width, width});
    m_ani1ContentView->setFrame({HelpCard::cardX, HelpCard::firstCardY,
                                 foundation::screenWidth() - 2 * HelpCard::cardX,
                                 m_ani1View->frame().maxY() + HelpCard::inset});
    addSubview(m_ani1ContentView);
    m_ani1View->play("Remove", "animation");
}

} // namespace help
