/*
 * Builds the view tree of a settings sheet and wires it to its owner. The root view holds a header
 * row with a list below it and positions both on layout. When the owner is a
 * BackgroundSettingsView, it also receives the title and list, has the header connected to it, and
 * gets the pan gestures.
 */
#include "BackgroundSettingsViewInterface.h"
#include "SheetHeader.h"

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

class BackgroundSheetContent : public ui::View {
public:
    using ui::View::View;

    SheetHeader header;
    std::shared_ptr<ui::CollectionView> list;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        const gfx::Size size = bounds().size;
        header.layout(size.width, kRowHeight, kButtonSide);
        // The list takes what the header row leaves: 256 at a height of 300, and 0 rather than -14
        // at a height of 30. The pointer is used unchecked, so list must be set before the first
        // layout.
        list->setFrame({0, kRowHeight, size.width, std::max(0.0, size.height - kRowHeight)});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> backgroundSettingsViewInterface(ui::Object* owner) {
    auto root =
        ui::make<BackgroundSheetContent>(gfx::Rect{0, 0, 390, BackgroundSettingsView::kMinimumHeight});
    // The panel grey, which the swatches' inner selection ring also uses: a white swatch stands out on it.
    root->setBackgroundColor(foundation::ColorUtilities::background5());
    root->header = SheetHeader::make();
    // The panel gives the list its own layout.
    root->list = ui::make<ui::CollectionView>(gfx::Rect{}, ui::make<ui::CollectionViewFlowLayout>());
    root->list->setBackgroundColor(gfx::Color::clear());
    root->list->setShowsHorizontalScrollIndicator(false);
    root->list->setShowsVerticalScrollIndicator(false);
    // The list goes in first, so the buttons and title lie above it.
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{
             root->list, root->header.cancelButton, root->header.confirmButton, root->header.title})
        root->addSubview(view);
    // A null owner or one of another type fails the cast; the tree is still returned, only
    // unconnected.
    if (auto* panel = dynamic_cast<BackgroundSettingsView*>(owner)) {
        panel->titleLabel = root->header.title;
        panel->collectionView = root->list;
        root->header.connect(*panel);
        // A strong reference in the handler would keep the panel alive as long as the handler
        // exists.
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
