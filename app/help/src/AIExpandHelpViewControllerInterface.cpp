/*
 * Builds the view tree of the expand help page in code and connects it to its owner. The root view
 * keeps the header, the scroll view and both cards, and places them again in every layout pass;
 * each card measures its own text and returns its height, which decides where the next one starts.
 * Texts, fonts and shadows are not set here, so the heights are right only in a layout that runs
 * after the owner has filled the labels.
 */
#include "AIExpandHelpViewControllerInterface.h"

#include <help/AIExpandGuideCustomAnimationView.h>
#include <help/AIExpandGuideProportionAnimationView.h>
#include <help/AIExpandHelpViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/ScreenMetrics.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ScrollView.h>
#include <ui/View.h>

#include <gfx/TextAttributes.h>

#include <algorithm>

namespace help {

namespace {

constexpr double kHeaderHeight = 44;
constexpr double kMargin = 16;
constexpr double kCardInset = 12;
constexpr double kTitleHeight = 20;
// The demonstrations are drawn on a 5 : 3 canvas.
constexpr double kDemoAspect = 3.0 / 5.0;

// One card: title, description (as many lines as it needs), demonstration.
struct Card {
    std::shared_ptr<ui::View> view;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Label> subtitle;
    std::shared_ptr<ui::View> demo;

    // Lays the card out at `y` across `width`; returns its height.
    double layout(double y, double width) const {
        // On a screen 390 wide the card is 358 and its inner width 334. With a description 34
        // high, the title ends at 32, the text runs from 36 to 70, the demo from 78 to 278.4 (334
        // * 3 / 5 = 200.4), and the returned height is 290.4.
        const double inner = width - 2 * kCardInset;
        title->setFrame({kCardInset, kCardInset, inner, kTitleHeight});
        // Measured at the width the label will really have, so a longer translation pushes the
        // demo down.
        const double textHeight = subtitle->sizeThatFits({inner, 0}).height;
        subtitle->setFrame({kCardInset, title->frame().maxY() + 4, inner, textHeight});
        demo->setFrame({kCardInset, subtitle->frame().maxY() + 8, inner, inner * kDemoAspect});
        const double height = demo->frame().maxY() + kCardInset;
        // The card's own frame comes last, because its height is known only once the demo is
        // placed. The subviews use the card's coordinates, so `y` matters only here.
        view->setFrame({kMargin, y, width, height});
        return height;
    }
};

Card makeCard(std::shared_ptr<ui::View> demo) {
    Card card{ui::make<ui::View>(), ui::make<ui::Label>(), ui::make<ui::Label>(), std::move(demo)};
    card.view->setBackgroundColor(foundation::ColorUtilities::background1());
    card.title->setTextColor(foundation::ColorUtilities::text1());
    card.subtitle->setTextColor(foundation::ColorUtilities::text2());
    card.subtitle->setNumberOfLines(0);
    card.demo->layer()->setCornerRadius(6);
    // Only the demo is clipped to its rounded corners. Clipping the card's view as well would cut
    // off the shadow the page gives its layer.
    card.demo->setClipsToBounds(true);
    card.view->addSubview(card.title);
    card.view->addSubview(card.subtitle);
    card.view->addSubview(card.demo);
    return card;
}

// The members are filled in after the view is made, and layoutSubviews uses them unchecked, so all
// of them must be set before the first layout pass.
class HelpRootView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::ScrollView> scrollView;
    Card proportion;
    Card custom;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        const gfx::Rect area = bounds();
        // The page fills the screen, under its safe areas.
        const double safeTop = foundation::safeAreaTop();
        closeButton->setFrame({4, safeTop, kHeaderHeight, kHeaderHeight});
        // The same 52 points are left free on both sides, though only the left has a button, so
        // the centred title sits in the middle of the screen: x 52 and width 286 on a width of
        // 390.
        titleLabel->setFrame(
            {kHeaderHeight + 8, safeTop, area.size.width - 2 * (kHeaderHeight + 8), kHeaderHeight});
        const double top = safeTop + kHeaderHeight;
        // The height is held at zero or more, for bounds shorter than the header.
        scrollView->setFrame({0, top, area.size.width, std::max(0.0, area.size.height - top)});
        const double width = area.size.width - 2 * kMargin;
        double y = kMargin;
        // Each step adds the card's height and one margin: after a first card of 290.4 the second
        // starts at 16 + 290.4 + 16 = 322.4.
        y += proportion.layout(y, width) + kMargin;
        y += custom.layout(y, width) + kMargin;
        // The content is as wide as the page, so it scrolls only vertically. The bottom safe area
        // is added so that the last card can be scrolled clear of it.
        scrollView->setContentSize({area.size.width, y + foundation::safeAreaBottom()});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiExpandHelpViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<HelpRootView>(foundation::kScreenCanvas);
    root->setBackgroundColor(foundation::ColorUtilities::background2());

    root->closeButton = ui::make<foundation::BaseButton>();
    foundation::ExitMark::apply(*root->closeButton, "edit_close");
    root->addSubview(root->closeButton);
    root->titleLabel = ui::make<ui::Label>();
    root->titleLabel->setTextColor(foundation::ColorUtilities::text1());
    root->titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    root->addSubview(root->titleLabel);

    root->scrollView = ui::make<ui::ScrollView>();
    root->addSubview(root->scrollView);
    // The demos stay in variables of their own types, because a card keeps them as plain views
    // while the page's outlets are given the concrete ones.
    auto proportionDemo = ui::make<AIExpandGuideProportionAnimationView>();
    auto customDemo = ui::make<AIExpandGuideCustomAnimationView>();
    root->proportion = makeCard(proportionDemo);
    root->custom = makeCard(customDemo);
    root->scrollView->addSubview(root->proportion.view);
    root->scrollView->addSubview(root->custom.view);

    // With a null owner or one of another class the cast gives null, and the tree is returned
    // unconnected.
    if (auto* page = dynamic_cast<AIExpandHelpViewController*>(owner)) {
        page->proportionView = root->proportion.view;
        page->proportionTitle = root->proportion.title;
        page->proportionSubtitle = root->proportion.subtitle;
        page->proportionAnimationView = proportionDemo;
        page->customView = root->custom.view;
        page->customTitle = root->custom.title;
        page->customSubtitle = root->custom.subtitle;
        page->customAnimationView = customDemo;
        page->titleLabel = root->titleLabel;
        page->closeButton = root->closeButton;
        root->closeButton->addTarget(*page, &AIExpandHelpViewController::close,
                                     ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace help
