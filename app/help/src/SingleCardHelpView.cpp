#include <help/SingleCardHelpView.h>

#include "HelpCard.h"

#include <foundation/AnimationView.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>

namespace help {

void SingleCardHelpView::initialize() {
    ui::View::initialize();
    m_ani1ContentView = HelpCard::makeCard(HelpCard::firstCardY, HelpCard::cardHeight(),
                                           foundation::ColorUtilities::background1());
    m_ani1TitleLabel = HelpCard::makeDescription(descriptionKey(), foundation::ColorUtilities::text1());
    m_ani1View = makeAnimationView(HelpCard::animationFrame());
    m_ani1ContentView->addSubview(m_ani1TitleLabel);
    m_ani1ContentView->addSubview(m_ani1View);
    addSubview(m_ani1ContentView);
    m_ani1View->play();
}

} // namespace help
