#include "ShadowSettingViewInterface.h"

#include <panels/EditBarView.h>
#include <panels/ShadowSettingView.h>

#include <foundation/ColorUtilities.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <algorithm>

namespace panels {

namespace {

constexpr double kSheetHeight = 178;
constexpr double kRowHeight = 50;
constexpr double kButtonSide = 44;
constexpr double kButtonMargin = 8;
constexpr double kContainerHeight = 56;
constexpr double kBarHeight = 64;

class ShadowSheetContent : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::Button> cancelButton;
    std::shared_ptr<ui::Button> confirmButton;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::View> container;
    std::shared_ptr<EditBarView> bar;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        const double width = bounds().size.width;
        const double buttonY = (kRowHeight - kButtonSide) / 2;
        cancelButton->setFrame({kButtonMargin, buttonY, kButtonSide, kButtonSide});
        confirmButton->setFrame({width - kButtonMargin - kButtonSide, buttonY, kButtonSide, kButtonSide});
        const double titleX = 2 * kButtonMargin + kButtonSide;
        title->setFrame({titleX, 0, std::max(0.0, width - 2 * titleX), kRowHeight});
        container->setFrame({0, kRowHeight, width, kContainerHeight});
        bar->setFrame({0, kRowHeight + kContainerHeight, width, kBarHeight});
    }
};

std::shared_ptr<ui::Button> iconButton(const char* image, const char* label) {
    auto button = ui::make<ui::Button>();
    button->setImage(ui::ImageAssets::named(image), ui::ControlState::Normal);
    button->setAccessibilityLabel(label);
    return button;
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> shadowSettingViewInterface(ui::Object* owner) {
    auto root = ui::make<ShadowSheetContent>(gfx::Rect{0, 0, 390, kSheetHeight});
    root->setBackgroundColor(foundation::ColorUtilities::background1());
    root->cancelButton = iconButton("edit_panel_cancel", "cancel");
    root->confirmButton = iconButton("edit_panel_confirm", "confirm");
    root->title = ui::make<ui::Label>();
    root->title->setFont(gfx::Font::systemFont(16, gfx::Font::Weight::Semibold));
    root->title->setTextColor(foundation::ColorUtilities::text1());
    root->title->setTextAlignment(gfx::TextAlignment::Center);
    root->container = ui::make<ui::View>();
    root->bar = ui::make<EditBarView>();
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{root->cancelButton, root->confirmButton,
                                                                   root->title, root->container, root->bar})
        root->addSubview(view);
    if (auto* panel = dynamic_cast<ShadowSettingView*>(owner)) {
        panel->titleLabel = root->title;
        panel->containerView = root->container;
        panel->barView = root->bar;
        root->cancelButton->addTarget(*panel, &ShadowSettingView::handleCancelButtonClick,
                                      ui::ControlEvent::TouchUpInside);
        root->confirmButton->addTarget(*panel, &ShadowSettingView::handleConfirmButtonClick,
                                       ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace panels
