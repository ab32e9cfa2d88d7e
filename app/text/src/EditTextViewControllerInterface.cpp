/*
 * Builds the views and constraints of the text editing screen and hands them to its controller.
 * From top to bottom come the top bar, the text area, the tool bar and the bottom area, and the
 * text area takes whatever height the others leave. The controller later changes only the bottom
 * area's height: the tool bar rides on that area's top edge, so raising it shrinks the text area.
 * The root view adjusts two further constraints to the safe area during layout.
 */
#include "EditTextViewControllerInterface.h"

#include <text/EditTextViewController.h>
#include <text/FontSizeSliderView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <gfx/Font.h>
#include <gfx/Image.h>

#include <initializer_list>

namespace text {

namespace {

constexpr double kTopBarHeight = 44;
constexpr double kSideButtonWidth = 56;
constexpr double kToolBarHeight = 48;
constexpr double kTabWidth = 64;
constexpr double kTabInset = 8;
// Leaves room for the slider, which ends at 11 + 30 = 41 points, so 11 points stay free between it
// and the text area.
constexpr double kTextAreaSide = 52;
constexpr double kTextAreaGap = 8;
constexpr double kSliderLeft = 11;
constexpr double kSliderWidth = 30;
constexpr double kSliderHeight = 230;
constexpr double kReadOutWidth = 96;
constexpr double kReadOutHeight = 40;
constexpr double kBackdropAlpha = 0.85;

// The screen's root: it keeps the top bar under the safe area's top edge and the bottom area above its
// bottom edge.
class EditTextRootView : public ui::View {
public:
    using ui::View::View;
    // Both stay null until the builder below sets them, after the view has been made, so
    // layoutSubviews checks them first.
    std::shared_ptr<ui::Constraint> topBarTop;
    std::shared_ptr<ui::Constraint> bottomAreaBottom;

protected:
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        const gfx::EdgeInsets safe = safeAreaInsets();
        // Written only when it differs: a changed constant calls for a new layout, and writing it
        // on each pass could keep layout going round.
        if (topBarTop && topBarTop->constant() != safe.top)
            topBarTop->setConstant(safe.top);
        // Negative because y grows downwards: an inset of 34 gives -34, which lifts the bottom
        // area's edge 34 points above the root's.
        if (bottomAreaBottom && bottomAreaBottom->constant() != -safe.bottom)
            bottomAreaBottom->setConstant(-safe.bottom);
    }
};

std::shared_ptr<ui::Button> iconButton(const char* image, const char* label, const gfx::Color& tint) {
    auto button = ui::make<ui::Button>();
    // Template rendering makes the picture take the button's tint, which is how the controller
    // marks the selected tab. If the image is not found, the button is still tinted and labelled.
    if (auto icon = ui::ImageAssets::named(image))
        button->setImage(icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate),
                         ui::ControlState::Normal);
    button->setTintColor(tint);
    button->setAccessibilityLabel(label);
    return button;
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> editTextViewControllerInterface(ui::Object* owner) {
    using foundation::ColorUtilities::background1;
    using foundation::ColorUtilities::text1;

    auto root = ui::make<EditTextRootView>(foundation::kScreenCanvas);
    root->setBackgroundColor(gfx::Color::black().withAlphaComponent(kBackdropAlpha));

    // Opaque, unlike the dimmed backdrop: the opener's own top bar buttons lie right under these.
    auto topBar = ui::make<ui::View>();
    topBar->setBackgroundColor(gfx::Color::black());
    auto cancel = foundation::ExitMark::makeButton("edit_panel_cancel", "cancel", gfx::Color::white());
    auto confirm = foundation::ExitMark::makeButton("edit_panel_confirm", "confirm", gfx::Color::white());
    for (const auto& button : {cancel, confirm}) {
        // Left on, the view's frame would be turned into constraints of its own, which would
        // conflict with the ones set below.
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        topBar->addSubview(button);
    }

    auto textArea = ui::make<ui::View>();
    // Cuts the preview off at the area's edges, so wide text does not run over the slider or the
    // bars.
    textArea->setClipsToBounds(true);

    auto slider = ui::make<FontSizeSliderView>(gfx::Rect{0, 0, kSliderWidth, kSliderHeight});
    // Lies over the top of the text area. The controller shows it while the slider moves and hides
    // it afterwards.
    auto readOut = ui::make<ui::Label>();
    readOut->setFont(gfx::Font::systemFont(28, gfx::Font::Weight::Semibold));
    readOut->setTextColor(gfx::Color::white());
    readOut->setTextAlignment(gfx::TextAlignment::Center);

    auto toolBar = ui::make<ui::View>();
    toolBar->setBackgroundColor(background1());
    auto keyboard = iconButton("edit_text_keyboard", "keyboard", text1());
    auto font = iconButton("edit_text_font", "font", text1());
    auto style = iconButton("edit_text_style", "style", text1());
    {
        double x = kTabInset;
        for (const auto& tab : {keyboard, font, style}) {
            tab->setTranslatesAutoresizingMaskIntoConstraints(false);
            toolBar->addSubview(tab);
            ui::Constraint::activate({tab->leadingAnchor().constraintEqualTo(toolBar->leadingAnchor(), x),
                                      tab->topAnchor().constraintEqualTo(toolBar->topAnchor()),
                                      tab->bottomAnchor().constraintEqualTo(toolBar->bottomAnchor()),
                                      tab->widthAnchor().constraintEqualToConstant(kTabWidth)});
            // x runs through 8, 72 and 136, so the tabs stand edge to edge from the left and the
            // bar stays free from 200 on.
            x += kTabWidth;
        }
    }

    auto bottomArea = ui::make<ui::View>();
    bottomArea->setBackgroundColor(background1());
    // The font list and the style panel get their frames when they are shown, so one that is
    // taller than the area's later height is cut off here.
    bottomArea->setClipsToBounds(true);

    // The element type is spelled out because the pointers have different types, which a plain
    // braced list could not reconcile. The order is also the stacking order: the read-out has to
    // come after the text area to be seen above it.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>>{
             topBar, textArea, slider, readOut, toolBar, bottomArea}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    root->topBarTop = topBar->topAnchor().constraintEqualTo(root->topAnchor());
    root->bottomAreaBottom = bottomArea->bottomAnchor().constraintEqualTo(root->bottomAnchor());
    // Kept in a variable because the controller needs this constraint to follow the keyboard's
    // height.
    auto bottomHeight =
        bottomArea->heightAnchor().constraintEqualToConstant(EditTextViewController::kInitialBottomHeight);
    // Activated only now, since both views of a constraint must already share an ancestor. In a
    // root 800 high with insets of 50 and 34 and a bottom height of 300, the top bar spans 50 to
    // 94, the text area 102 to 410, the tool bar 418 to 466 and the bottom area 466 to 766.
    ui::Constraint::activate({
        root->topBarTop,
        topBar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        topBar->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        topBar->heightAnchor().constraintEqualToConstant(kTopBarHeight),
        cancel->leadingAnchor().constraintEqualTo(topBar->leadingAnchor()),
        cancel->topAnchor().constraintEqualTo(topBar->topAnchor()),
        cancel->bottomAnchor().constraintEqualTo(topBar->bottomAnchor()),
        cancel->widthAnchor().constraintEqualToConstant(kSideButtonWidth),
        confirm->trailingAnchor().constraintEqualTo(topBar->trailingAnchor()),
        confirm->topAnchor().constraintEqualTo(topBar->topAnchor()),
        confirm->bottomAnchor().constraintEqualTo(topBar->bottomAnchor()),
        confirm->widthAnchor().constraintEqualToConstant(kSideButtonWidth),

        root->bottomAreaBottom,
        bottomArea->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bottomArea->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bottomHeight,

        toolBar->bottomAnchor().constraintEqualTo(bottomArea->topAnchor()),
        toolBar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        toolBar->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        toolBar->heightAnchor().constraintEqualToConstant(kToolBarHeight),

        textArea->topAnchor().constraintEqualTo(topBar->bottomAnchor(), kTextAreaGap),
        textArea->bottomAnchor().constraintEqualTo(toolBar->topAnchor(), -kTextAreaGap),
        textArea->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kTextAreaSide),
        textArea->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kTextAreaSide),

        slider->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kSliderLeft),
        slider->centerYAnchor().constraintEqualTo(textArea->centerYAnchor()),
        slider->widthAnchor().constraintEqualToConstant(kSliderWidth),
        slider->heightAnchor().constraintEqualToConstant(kSliderHeight),

        readOut->centerXAnchor().constraintEqualTo(textArea->centerXAnchor()),
        readOut->topAnchor().constraintEqualTo(textArea->topAnchor()),
        readOut->widthAnchor().constraintEqualToConstant(kReadOutWidth),
        readOut->heightAnchor().constraintEqualToConstant(kReadOutHeight),
    });

    // For a null owner or one of another class the cast gives null, and the views are built and
    // returned without being assigned. The controller uses most of these members unchecked in
    // viewDidLoad, so a view it relies on must be set here.
    if (auto* screen = dynamic_cast<EditTextViewController*>(owner)) {
        screen->fontSizeLabel = readOut;
        screen->sliderView = slider;
        screen->bottomContainerView = bottomArea;
        screen->textView = textArea;
        screen->confirmButton = confirm;
        screen->cancelButton = cancel;
        screen->toolBar = toolBar;
        screen->keyboardButton = keyboard;
        screen->fontButton = font;
        screen->styleButton = style;
        screen->bottomHeightConstraint = bottomHeight;
    }
    return {root};
}

} // namespace text
