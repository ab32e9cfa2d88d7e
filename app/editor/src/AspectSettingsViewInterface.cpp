/*
 * Builds the aspect panel's view tree in code and, for an AspectSettingsView owner, connects it.
 * The content view places its children by frame from its current width. The owner holds the strip
 * and the title weakly, so it is the returned tree that keeps them alive.
 */
#include "AspectSettingsViewInterface.h"

#include <editor/AspectSettingsView.h>

#include <foundation/AspectOptionsView.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace editor {

namespace {

constexpr double kPanelHeight = 154;
constexpr double kRowHeight = 50;
constexpr double kButtonSide = 44;
constexpr double kButtonMargin = 8;
// The strip begins 8 points under the 50-point row and ends at 58 + 90 = 148, 6 points short of
// the panel's height.
constexpr double kStripTop = 58;
constexpr double kStripHeight = 90;

class AspectPanelContent : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::Button> cancelButton;
    std::shared_ptr<ui::Button> confirmButton;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<foundation::AspectOptionsView> strip;

protected:
    // The four children must be set before the first layout pass, as they are used here without a
    // null check.
    void layoutSubviews() override {
        View::layoutSubviews();
        double width = bounds().size.width;
        // (50 - 44) / 2 = 3 points above and below each button.
        double buttonY = (kRowHeight - kButtonSide) / 2;
        cancelButton->setFrame({kButtonMargin, buttonY, kButtonSide, kButtonSide});
        confirmButton->setFrame({width - kButtonMargin - kButtonSide, buttonY, kButtonSide, kButtonSide});
        // 2 * 8 + 44 = 60 points are kept free on both sides, which centres the title in the
        // panel: at width 390 it gets 270. Under 120 the width is held at zero instead of going
        // negative.
        double titleX = 2 * kButtonMargin + kButtonSide;
        title->setFrame({titleX, 0, std::max(0.0, width - 2 * titleX), kRowHeight});
        strip->setFrame({0, kStripTop, width, kStripHeight});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> aspectSettingsViewInterface(ui::Object* owner) {
    auto root = ui::make<AspectPanelContent>(gfx::Rect{0, 0, 390, kPanelHeight});
    // The panel's ground, title and marks follow the appearance as the other editing sheets do; the
    // aspect tiles keep their own fixed colours.
    root->setBackgroundColor(foundation::ColorUtilities::background1());
    root->cancelButton = foundation::ExitMark::makeButton("edit_panel_cancel", "cancel");
    root->addSubview(root->cancelButton);
    root->confirmButton = foundation::ExitMark::makeButton("edit_panel_confirm", "confirm");
    root->addSubview(root->confirmButton);
    root->title = ui::make<ui::Label>();
    root->title->setFont(gfx::Font::systemFont(16, gfx::Font::Weight::Semibold));
    root->title->setTextColor(foundation::ColorUtilities::text1());
    root->title->setTextAlignment(gfx::TextAlignment::Center);
    root->addSubview(root->title);
    root->strip = ui::make<foundation::AspectOptionsView>();
    root->addSubview(root->strip);
    // Another kind of owner, or null, still gets the tree, but with no button actions and no title
    // text set here.
    if (auto* panel = dynamic_cast<AspectSettingsView*>(owner)) {
        panel->aspectOptionsView = root->strip;
        panel->titleLabel = root->title;
        root->cancelButton->addTarget(*panel, &AspectSettingsView::dismiss, ui::ControlEvent::TouchUpInside);
        root->confirmButton->addTarget(*panel, &AspectSettingsView::confirmSelected,
                                       ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace editor
