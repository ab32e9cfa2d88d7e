/*
 * Builds the view tree of the custom ratio dialog in code and connects it to its controller. The
 * box is placed by constraints, while everything inside it has fixed frames computed from the
 * constants below. Apart from the colon, the texts are left unset here; the controller fills them
 * in viewDidLoad, which needs the connections made at the end.
 */
#include "CustomAspectViewControllerInterface.h"

#include <photos/CustomAspectViewController.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LayoutMetrics.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/TextField.h>
#include <ui/View.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace photos {

namespace {

// These sizes depend on each other: the rows inside the box are laid out by hand, so a change to
// one means checking the sums below.
constexpr double kBoxWidth = 300;
constexpr double kBoxHeight = 220;
constexpr double kCornerRadius = 16;
constexpr double kFieldWidth = 96;
constexpr double kFieldHeight = 44;
constexpr double kButtonHeight = 44;

// Both fields share the row at y = 64 and end at 108, above the message at 116; only x differs.
std::shared_ptr<ui::TextField> makeField(double x) {
    auto field = ui::make<ui::TextField>(gfx::Rect{x, 64, kFieldWidth, kFieldHeight});
    field->setFont(gfx::Font::systemFont(20, gfx::Font::Weight::Medium));
    field->setTextAlignment(gfx::TextAlignment::Center);
    field->setTextColor(foundation::ColorUtilities::text1());
    field->setBackgroundColor(foundation::ColorUtilities::background2());
    field->layer()->setCornerRadius(8);
    return field;
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> customAspectViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);
    root->setBackgroundColor(gfx::Color::clear());

    auto box = ui::make<ui::View>(gfx::Rect{0, 0, kBoxWidth, kBoxHeight});
    box->setBackgroundColor(foundation::ColorUtilities::dynamic(gfx::Color::grey(0.12), gfx::Color::white()));
    box->layer()->setCornerRadius(kCornerRadius);
    // Without this, constraints made from the box's frame would compete with the explicit ones.
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(box);
    // Kept in a variable because the controller later changes its constant to slide the box and to
    // lift it over the keyboard. The box is already in root, as constraints between two views need
    // a common ancestor.
    auto centerConstraint = box->centerYAnchor().constraintEqualTo(root->centerYAnchor());
    ui::Constraint::activate({box->widthAnchor().constraintEqualToConstant(kBoxWidth),
                              box->heightAnchor().constraintEqualToConstant(kBoxHeight),
                              box->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
                              centerConstraint});

    auto titleLabel = ui::make<ui::Label>(gfx::Rect{16, 20, kBoxWidth - 32, 24});
    titleLabel->setFont(gfx::Font::systemFont(17, gfx::Font::Weight::Semibold));
    titleLabel->setTextColor(foundation::ColorUtilities::text1());
    titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    box->addSubview(titleLabel);

    // The left field spans 38 to 134 and the right one starts at 166; the colon label fills
    // exactly the 32 between them.
    auto left = makeField(kBoxWidth / 2 - 16 - kFieldWidth);
    auto right = makeField(kBoxWidth / 2 + 16);
    box->addSubview(left);
    box->addSubview(right);
    auto colon = ui::make<ui::Label>(gfx::Rect{kBoxWidth / 2 - 16, 64, 32, kFieldHeight});
    colon->setText(":");
    colon->setFont(gfx::Font::systemFont(20, gfx::Font::Weight::Medium));
    colon->setTextColor(foundation::ColorUtilities::text1());
    colon->setTextAlignment(gfx::TextAlignment::Center);
    box->addSubview(colon);

    // Two lines fit between the fields and the buttons: the label runs from 116 to 152 and the
    // buttons start at 220 - 16 - 44 = 160.
    auto message = ui::make<ui::Label>(gfx::Rect{16, 116, kBoxWidth - 32, 36});
    message->setFont(gfx::Font::systemFont(12));
    message->setTextColor(foundation::ColorUtilities::mainColor());
    message->setTextAlignment(gfx::TextAlignment::Center);
    message->setNumberOfLines(2);
    box->addSubview(message);

    // Three gaps of 16 leave (300 - 48) / 2 = 126 for each button, so cancel starts at 16 and
    // confirm at 158.
    const double buttonWidth = (kBoxWidth - 48) / 2;
    auto cancel =
        ui::make<ui::Button>(gfx::Rect{16, kBoxHeight - 16 - kButtonHeight, buttonWidth, kButtonHeight});
    cancel->setTitleColor(foundation::ColorUtilities::text1(), ui::ControlState::Normal);
    cancel->setBackgroundColor(foundation::ColorUtilities::background2());
    cancel->layer()->setCornerRadius(kButtonHeight / 2);
    box->addSubview(cancel);
    auto confirm = ui::make<ui::Button>(
        gfx::Rect{kBoxWidth - 16 - buttonWidth, kBoxHeight - 16 - kButtonHeight, buttonWidth, kButtonHeight});
    confirm->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    confirm->setBackgroundColor(foundation::ColorUtilities::mainColor());
    confirm->layer()->setCornerRadius(kButtonHeight / 2);
    box->addSubview(confirm);

    // For an owner of another type, or a null one, the cast gives null and the views are returned
    // unconnected.
    if (auto* dialog = dynamic_cast<CustomAspectViewController*>(owner)) {
        dialog->contentView = box;
        dialog->leftTextField = left;
        dialog->rightTextField = right;
        dialog->titleLabel = titleLabel;
        dialog->messageLabel = message;
        dialog->centerConstraint = centerConstraint;
        dialog->confirmButton = confirm;
        dialog->cancelButton = cancel;
    }
    // Root alone is enough, because it holds the rest of the tree. The controller reaches its
    // title and buttons through weak references, so they live only as long as this tree.
    return {root};
}

} // namespace photos
