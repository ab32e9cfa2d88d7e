#include "NewVersionViewControllerInterface.h"

#include <home/NewVersion/NewVersionViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/CardAnimation.h>
#include <foundation/ColorUtilities.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/View.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace home {

namespace {

constexpr double kCardWidth = 300;
constexpr double kBannerHeight = 112;
constexpr double kCornerRadius = 16;
// The content overlaps the banner's rounded bottom with its square top.
constexpr double kContentY = kBannerHeight - kCornerRadius;
constexpr double kInset = 20;
constexpr double kInner = kCardWidth - 2 * kInset;
constexpr double kTitleY = 24;
constexpr double kTitleHeight = 26;
constexpr double kSubtitleY = kTitleY + kTitleHeight + 8;
constexpr double kSubtitleHeight = 60; // three lines
constexpr double kButtonY = kSubtitleY + kSubtitleHeight + 20;
constexpr double kButtonHeight = 44;
constexpr double kContentHeight = kButtonY + kButtonHeight + 24;
constexpr double kCardHeight = kContentY + kContentHeight;
constexpr double kCloseSide = 32;

// Keeps the card in the middle of the screen.
class NewVersionRootView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> card;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        card->setBounds({0, 0, kCardWidth, kCardHeight});
        card->setCenter(bounds().center());
    }
};

std::shared_ptr<ui::Label> makeLabel(gfx::Rect frame, gfx::Font font, gfx::Color color, int lines) {
    auto label = ui::make<ui::Label>(frame);
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setNumberOfLines(lines);
    return label;
}

// A rising arrow on the banner: an upgrade waits.
std::shared_ptr<ui::View> makeBanner() {
    auto banner = ui::make<ui::View>(gfx::Rect{0, 0, kCardWidth, kBannerHeight});
    banner->setBackgroundColor(foundation::ColorUtilities::mainColor());
    banner->layer()->setCornerRadius(kCornerRadius);
    auto arrow = makeLabel({0, 16, kCardWidth, 64}, gfx::Font::namedOrSystem("SFUIText-Bold", 48),
                           gfx::Color::white(), 1);
    arrow->setText("\u2191");
    banner->addSubview(arrow);
    return banner;
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> newVersionViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<NewVersionRootView>(gfx::Rect{0, 0, 390, 844});
    auto card = ui::make<ui::View>(gfx::Rect{0, 0, kCardWidth, kCardHeight});
    root->card = card;
    root->addSubview(card);
    card->addSubview(makeBanner());

    auto content = ui::make<ui::View>(gfx::Rect{0, kContentY, kCardWidth, kContentHeight});
    content->setBackgroundColor(foundation::CardAnimation::cardColor());
    card->addSubview(content);

    const auto dark = foundation::ColorUtilities::gray10();
    const auto grey = foundation::ColorUtilities::gray38();
    auto titleLabel = makeLabel({kInset, kTitleY, kInner, kTitleHeight},
                                gfx::Font::namedOrSystem("SFUIText-Semibold", 18), dark, 1);
    auto subtitleLabel = makeLabel({kInset, kSubtitleY, kInner, kSubtitleHeight},
                                   gfx::Font::namedOrSystem("SFUIText-Regular", 14), grey, 3);
    content->addSubview(titleLabel);
    content->addSubview(subtitleLabel);

    auto button = ui::make<foundation::BaseButton>(gfx::Rect{kInset, kButtonY, kInner, kButtonHeight});
    button->setBackgroundColor(foundation::ColorUtilities::mainColor());
    button->layer()->setCornerRadius(kButtonHeight / 2);
    button->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    button->titleLabel()->setFont(gfx::Font::namedOrSystem("SFUIText-Semibold", 16));
    content->addSubview(button);

    auto closeButton =
        ui::make<foundation::BaseButton>(gfx::Rect{kCardWidth - kCloseSide - 6, 6, kCloseSide, kCloseSide});
    closeButton->setImage(ui::ImageAssets::named("alert_close"), ui::ControlState::Normal);
    card->addSubview(closeButton);

    if (auto* page = dynamic_cast<NewVersionViewController*>(owner)) {
        page->contentView = content;
        page->closeButton = closeButton;
        page->containerView = card;
        page->button = button;
        page->subtitleLabel = subtitleLabel;
        page->titleLabel = titleLabel;
        button->addTarget(*page, &NewVersionViewController::buttonClick, ui::ControlEvent::TouchUpInside);
        closeButton->addTarget(*page, &NewVersionViewController::close, ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace home
