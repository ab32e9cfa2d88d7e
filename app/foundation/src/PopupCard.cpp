/*
 * Provides the common parts of popup cards: a full-screen root with a centred card, plus a label,
 * a pill button and a close button in matching style. make() returns root and card together; the
 * other helpers return views that the caller still has to add. The root re-centres the card on
 * each layout pass, so the card needs no constraints.
 */
#include <foundation/PopupCard.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>

#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/View.h>

#include <gfx/TextAttributes.h>

namespace foundation {

namespace {

constexpr double kCloseSide = 32;

// Keeps the card in the middle of the root whatever size the presentation gives it.
class PopupRootView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> card;
    gfx::Size cardSize;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        // Bounds and centre, unlike a frame, keep their meaning if the card carries a transform.
        card->setBounds({{0, 0}, cardSize});
        card->setCenter(bounds().center());
    }
};

} // namespace

PopupCard PopupCard::make(gfx::Size size, double cornerRadius) {
    auto root = ui::make<PopupRootView>(kScreenCanvas);
    auto card = ui::make<ui::View>(gfx::Rect{{0, 0}, size});
    if (cornerRadius > 0)
        card->layer()->setCornerRadius(cornerRadius);
    // layoutSubviews() dereferences card and applies cardSize, so both are set before the root can
    // be laid out.
    root->card = card;
    root->cardSize = size;
    root->addSubview(card);
    return {root, card};
}

std::shared_ptr<ui::Label> PopupCard::makeLabel(gfx::Rect frame, gfx::Font font, gfx::Color color,
                                                int lines) {
    auto label = ui::make<ui::Label>(frame);
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setNumberOfLines(lines);
    return label;
}

std::shared_ptr<BaseButton> PopupCard::makePillButton(gfx::Rect frame) {
    auto button = ui::make<BaseButton>(frame);
    button->setBackgroundColor(ColorUtilities::mainColor());
    // Half the height gives round ends: a frame 48 high gets a radius of 24.
    button->layer()->setCornerRadius(frame.size.height / 2);
    button->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    return button;
}

std::shared_ptr<BaseButton> PopupCard::makeCloseButton(double cardWidth, double inset) {
    // Sits in the top right corner. For a card 300 wide and an inset of 12, x is 300 - 32 - 12 =
    // 256 and y is 12.
    auto close =
        ui::make<BaseButton>(gfx::Rect{cardWidth - kCloseSide - inset, inset, kCloseSide, kCloseSide});
    // The cards stay light in both appearances.
    ExitMark::apply(*close, "alert_close", ColorUtilities::black1());
    return close;
}

} // namespace foundation
