/*
 * Builds a vertically scrolling page of two cards, each with a description above a looping demo
 * animation. HelpCard supplies the sizes, labels and animation loading; the two private view
 * classes differ in the animation folder they load. Everything is created and placed once in
 * initialize, which then starts both animations.
 */
#include <help/EraserHelpView.h>

#include "HelpCard.h"

#include <foundation/AnimationView.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ScreenMetrics.h>

#include <ui/ScrollView.h>

namespace help {

namespace {

constexpr const char* descriptionKey = "eraser_help_desc_new";

class EraserHelpAnimationView final : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override {
        // The player must be installed first, because loadAnimation dereferences it.
        installAnimationView();
        HelpCard::loadAnimation(*this, "Cutout/eraser/eraser_1", "eraser");
    }
};

class EraserGesHelpAnimationView final : public foundation::AnimationView {
public:
    using foundation::AnimationView::AnimationView;

protected:
    void setupUI() override {
        installAnimationView();
        HelpCard::loadAnimation(*this, "Cutout/eraser/eraser_2", "eraser");
    }
};

} // namespace

void EraserHelpView::initialize() {
    ui::View::initialize();
    // The scroll view takes the bounds of this moment, so the view needs its final frame at
    // creation.
    m_scrollView = ui::make<ui::ScrollView>(bounds());
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);

    // On a 375-point screen this card runs from y = 20 to about 498.7, and the second starts 20
    // points lower, at about 518.7.
    m_ani1ContentView = HelpCard::makeCard(HelpCard::firstCardY, HelpCard::cardHeight(),
                                           foundation::ColorUtilities::background1());
    m_ani1TitleLabel = HelpCard::makeDescription(descriptionKey, foundation::ColorUtilities::text1());
    m_ani1View = ui::make<EraserHelpAnimationView>(HelpCard::animationFrame());
    m_ani1ContentView->addSubview(m_ani1TitleLabel);
    m_ani1ContentView->addSubview(m_ani1View);

    // The gestures card shows on white whatever the appearance.
    m_ani2ContentView = HelpCard::makeCard(m_ani1ContentView->frame().maxY() + HelpCard::inset,
                                           HelpCard::cardHeight(), gfx::Color::white());
    // Fixed black goes with the fixed white card; a text colour that follows the appearance could
    // become unreadable on it.
    m_ani2TitleLabel = HelpCard::makeDescription(descriptionKey, foundation::ColorUtilities::black1());
    m_ani2View = ui::make<EraserGesHelpAnimationView>(HelpCard::animationFrame());
    m_ani2ContentView->addSubview(m_ani2TitleLabel);
    m_ani2ContentView->addSubview(m_ani2View);

    // The content is exactly one screen wide, so the page scrolls vertically, and the extra inset
    // leaves a margin below the last card.
    m_scrollView->setContentSize(
        {foundation::screenWidth(), m_ani2ContentView->frame().maxY() + HelpCard::inset});
    m_scrollView->addSubview(m_ani1ContentView);
    m_scrollView->addSubview(m_ani2ContentView);
    addSubview(m_scrollView);
    // Loading does not start the players, so both are started here.
    m_ani1View->play();
    m_ani2View->play();
}

} // namespace help
