/*
 * Builds the tip label and the button of the access tip and connects them to the view that owns
 * them. The content view keeps both parts alive, while the owner holds them weakly and fills in
 * their texts in its own setup. Positions come from frames worked out at each layout pass.
 */
#include "PhotosInterfaces.h"

#include <photos/PhotosAccessTipView.h>

#include <foundation/ColorUtilities.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <algorithm>

namespace photos {

namespace {

constexpr double kMargin = 32;
// Clear of the grid's first two rows (the camera and up to seven samples).
constexpr double kMinimumTop = 220;
constexpr double kTipHeight = 80;
constexpr double kButtonWidth = 200;
constexpr double kButtonHeight = 44;

// The tip and the button, centred in the upper part of the grid's area.
class AccessTipContent : public ui::View {
public:
    using ui::View::View;
    std::shared_ptr<ui::Label> tips;
    std::shared_ptr<ui::Button> action;

protected:
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        const gfx::Size size = bounds().size;
        // A height of 600 gives 240, while 500 would give 200 and is raised to 220. From 550 up
        // the share of the height decides.
        const double top = std::max(kMinimumTop, size.height * 0.4);
        // Narrower than both margins together, the label gets a width of 0 rather than a negative
        // one.
        tips->setFrame({kMargin, top, std::max(0.0, size.width - 2 * kMargin), kTipHeight});
        action->setFrame(
            {(size.width - kButtonWidth) / 2, top + kTipHeight + 16, kButtonWidth, kButtonHeight});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> photosAccessTipViewInterface(ui::Object* owner) {
    auto content = ui::make<AccessTipContent>(gfx::Rect{0, 0, 390, 600});
    content->tips = ui::make<ui::Label>();
    content->tips->setFont(gfx::Font::systemFont(15));
    content->tips->setTextColor(foundation::ColorUtilities::text1());
    content->tips->setTextAlignment(gfx::TextAlignment::Center);
    // Zero lifts the line limit, so a long text wraps.
    content->tips->setNumberOfLines(0);
    content->action = ui::make<ui::Button>();
    content->action->setBackgroundColor(foundation::ColorUtilities::mainColor());
    content->action->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    // Half the height, 22, gives fully round ends.
    content->action->layer()->setCornerRadius(kButtonHeight / 2);
    content->addSubview(content->tips);
    content->addSubview(content->action);
    if (auto* view = dynamic_cast<PhotosAccessTipView*>(owner)) {
        view->tipsLabel = content->tips;
        view->actionButton = content->action;
        content->action->addTarget(*view, &PhotosAccessTipView::handleButtonClick,
                                   ui::ControlEvent::TouchUpInside);
    }
    return {content};
}

} // namespace photos
