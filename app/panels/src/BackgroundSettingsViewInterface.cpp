#include "BackgroundSettingsViewInterface.h"

#include <panels/BackgroundSettingsView.h>

#include <foundation/ColorUtilities.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/View.h>

#include <algorithm>

namespace panels {

namespace {

constexpr double kRowHeight = 44;
constexpr double kButtonSide = 44;
constexpr double kButtonMargin = 8;

class BackgroundSheetContent : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::Button> cancelButton;
    std::shared_ptr<ui::Button> confirmButton;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::CollectionView> list;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        const gfx::Size size = bounds().size;
        cancelButton->setFrame({kButtonMargin, 0, kButtonSide, kButtonSide});
        confirmButton->setFrame({size.width - kButtonMargin - kButtonSide, 0, kButtonSide, kButtonSide});
        const double titleX = 2 * kButtonMargin + kButtonSide;
        title->setFrame({titleX, 0, std::max(0.0, size.width - 2 * titleX), kRowHeight});
        list->setFrame({0, kRowHeight, size.width, std::max(0.0, size.height - kRowHeight)});
    }
};

std::shared_ptr<ui::Button> iconButton(const char* image, const char* label) {
    auto button = ui::make<ui::Button>();
    button->setImage(ui::ImageAssets::named(image), ui::ControlState::Normal);
    button->setAccessibilityLabel(label);
    return button;
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> backgroundSettingsViewInterface(ui::Object* owner) {
    auto root =
        ui::make<BackgroundSheetContent>(gfx::Rect{0, 0, 390, BackgroundSettingsView::kMinimumHeight});
    // The panel grey, which the swatches' inner selection ring also uses: a white swatch stands out on it.
    root->setBackgroundColor(foundation::ColorUtilities::background5());
    root->cancelButton = iconButton("edit_panel_cancel", "cancel");
    root->confirmButton = iconButton("edit_panel_confirm", "confirm");
    root->title = ui::make<ui::Label>();
    root->title->setFont(gfx::Font::systemFont(16, gfx::Font::Weight::Semibold));
    root->title->setTextColor(foundation::ColorUtilities::text1());
    root->title->setTextAlignment(gfx::TextAlignment::Center);
    // The panel gives the list its own layout.
    root->list = ui::make<ui::CollectionView>(gfx::Rect{}, ui::make<ui::CollectionViewFlowLayout>());
    root->list->setBackgroundColor(gfx::Color::clear());
    root->list->setShowsHorizontalScrollIndicator(false);
    root->list->setShowsVerticalScrollIndicator(false);
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{root->list, root->cancelButton,
                                                                   root->confirmButton, root->title})
        root->addSubview(view);
    if (auto* panel = dynamic_cast<BackgroundSettingsView*>(owner)) {
        panel->titleLabel = root->title;
        panel->collectionView = root->list;
        root->cancelButton->addTarget(*panel, &BackgroundSettingsView::handleCancelButtonClick,
                                      ui::ControlEvent::TouchUpInside);
        root->confirmButton->addTarget(*panel, &BackgroundSettingsView::handleConfirmButtonClick,
                                       ui::ControlEvent::TouchUpInside);
        std::weak_ptr<BackgroundSettingsView> weak = panel->weakAs<BackgroundSettingsView>();
        root->addGestureRecognizer(
            ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
                if (auto self = weak.lock())
                    self->handlePanGestureRecognizer(static_cast<ui::PanGestureRecognizer&>(recognizer));
            }));
    }
    return {root};
}

} // namespace panels
