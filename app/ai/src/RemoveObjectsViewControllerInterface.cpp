/*
 * Builds the view trees of the object-removal editor and of its mask guide in code. Each builder
 * makes a root view, adds the subviews, activates the constraints, and then connects the result to
 * the owner if it is the expected controller. For the editor this means filling the view fields
 * that the controller's setup code reads and binding control events to its methods, so the builder
 * has to run before viewDidLoad uses those fields. Owners of another type get the same views
 * without connections.
 */
#include "RemoveObjectsViewControllerInterface.h"

#include <ai/DrawingBoard.h>
#include <ai/RemoveObjectsMaskGuideViewController.h>
#include <ai/RemoveObjectsViewController.h>

#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/PageBanner.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>

#include <gfx/Font.h>
#include <gfx/Image.h>

#include <initializer_list>

namespace ai {

namespace {

constexpr double kTopBarTop = 44;
constexpr double kButtonSide = 44;
constexpr double kMargin = 8;
// Works out to 96: the bar starts at 44, its buttons are 44 high, and 8 separates them from the
// board.
constexpr double kBoardTop = kTopBarTop + kButtonSide + 8;
constexpr double kSliderRowHeight = 44;
constexpr double kTitleWidth = 56;
constexpr double kValueWidth = 40;

// Keeps the image in its own colours; the compare button uses it directly and glyphButton builds
// on it.
std::shared_ptr<ui::Button> iconButton(const char* image, const char* identifier) {
    auto button = ui::make<ui::Button>();
    button->setImage(ui::ImageAssets::named(image), ui::ControlState::Normal);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

// A bar glyph drawn as a template in the text colour, as the cutout screen's, so it reads in either
// appearance.
std::shared_ptr<ui::Button> glyphButton(const char* image, const char* identifier) {
    auto button = iconButton(image, identifier);
    button->setTintColor(foundation::ColorUtilities::text1());
    // The image is absent if no asset has that name; the button then stays without a glyph.
    if (auto glyph = button->image(ui::ControlState::Normal))
        button->setImage(glyph->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate),
                         ui::ControlState::Normal);
    return button;
}

std::shared_ptr<ui::Label> smallLabel(gfx::TextAlignment alignment) {
    auto label = ui::make<ui::Label>();
    label->setFont(foundation::ScreenFonts::medium(14));
    label->setTextColor(foundation::ColorUtilities::text1());
    label->setTextAlignment(alignment);
    return label;
}

} // namespace

// Returns only the root, which holds the other views as subviews. The owner may be null or of
// another class.
std::vector<std::shared_ptr<ui::Object>> removeObjectsViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);

    auto close = foundation::ExitMark::makeButton("edit_close", "close");
    close->setAccessibilityIdentifier("close");
    auto help = glyphButton("cutout_help", "help");
    auto save = foundation::ExitMark::makeButton("cutout_save", "save");
    save->setAccessibilityIdentifier("save");
    auto board = ui::make<DrawingBoard>();
    auto undo = glyphButton("edit_undo", "undo");
    auto redo = glyphButton("edit_redo", "redo");
    auto undoLabel = smallLabel(gfx::TextAlignment::Center);
    auto redoLabel = smallLabel(gfx::TextAlignment::Center);
    auto compared = iconButton("enhancer_compare", "compare");
    auto title = smallLabel(gfx::TextAlignment::Left);
    auto slider = ui::make<foundation::EditSlider>();
    auto value = smallLabel(gfx::TextAlignment::Right);
    // Made from the root up front, because the slider is anchored to the banner's view further
    // down.
    auto banner = foundation::PageBanner::make(*root);

    // The board is added first, so the controls added after it lie on top where they overlap.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>>{
             board, close, help, save, undo, redo, undoLabel, redoLabel, compared, title, slider, value,
             banner.view}) {
        // Without this, constraints derived from the view's frame would conflict with the ones set
        // below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    // The vertical chain hangs from the banner: the slider sits above it, undo above the slider,
    // and the board fills the space from there up to the top bar. Across, the slider takes what
    // the fixed labels leave: its left edge is at 16 + 56 + 8 = 80 and its right edge 16 + 40 + 8
    // = 64 from the side, so a root 390 wide gives it 246.
    std::vector<std::shared_ptr<ui::Constraint>> constraints = {
        close->topAnchor().constraintEqualTo(root->topAnchor(), kTopBarTop),
        close->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        save->topAnchor().constraintEqualTo(root->topAnchor(), kTopBarTop),
        save->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        help->topAnchor().constraintEqualTo(root->topAnchor(), kTopBarTop),
        help->trailingAnchor().constraintEqualTo(save->leadingAnchor(), -kMargin),
        board->topAnchor().constraintEqualTo(root->topAnchor(), kBoardTop),
        board->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        board->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        board->bottomAnchor().constraintEqualTo(undo->topAnchor(), -kMargin),
        undo->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 2 * kMargin),
        undo->bottomAnchor().constraintEqualTo(slider->topAnchor(), -kMargin),
        redo->leadingAnchor().constraintEqualTo(undo->trailingAnchor(), kMargin),
        redo->centerYAnchor().constraintEqualTo(undo->centerYAnchor()),
        undoLabel->centerXAnchor().constraintEqualTo(undo->centerXAnchor()),
        undoLabel->topAnchor().constraintEqualTo(undo->bottomAnchor()),
        redoLabel->centerXAnchor().constraintEqualTo(redo->centerXAnchor()),
        redoLabel->topAnchor().constraintEqualTo(redo->bottomAnchor()),
        compared->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -2 * kMargin),
        compared->centerYAnchor().constraintEqualTo(undo->centerYAnchor()),
        title->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 2 * kMargin),
        title->centerYAnchor().constraintEqualTo(slider->centerYAnchor()),
        title->widthAnchor().constraintEqualToConstant(kTitleWidth),
        slider->leadingAnchor().constraintEqualTo(title->trailingAnchor(), kMargin),
        slider->trailingAnchor().constraintEqualTo(value->leadingAnchor(), -kMargin),
        slider->heightAnchor().constraintEqualToConstant(kSliderRowHeight),
        slider->bottomAnchor().constraintEqualTo(banner.view->topAnchor(), -kMargin),
        value->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -2 * kMargin),
        value->centerYAnchor().constraintEqualTo(slider->centerYAnchor()),
        value->widthAnchor().constraintEqualToConstant(kValueWidth),
    };
    // These six buttons have only positions so far; the loop gives them a fixed square size, so
    // the glyph's own size does not affect the layout.
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{close, help, save, undo, redo, compared}) {
        constraints.push_back(view->widthAnchor().constraintEqualToConstant(kButtonSide));
        constraints.push_back(view->heightAnchor().constraintEqualToConstant(kButtonSide));
    }
    // Activation has to follow addSubview, since constraints between views need a common ancestor.
    // The banner's own constraints come separately from its placement.
    ui::Constraint::activate(constraints);
    ui::Constraint::activate(banner.placement(*root));

    // The cast gives null for a null owner or another type, and the wiring is then skipped.
    if (auto* screen = dynamic_cast<RemoveObjectsViewController*>(owner)) {
        screen->helpButton = help;
        screen->undoButton = undo;
        screen->redoButton = redo;
        screen->undoStepLabel = undoLabel;
        screen->redoStepLabel = redoLabel;
        // The controller makes itself the board's delegate in setupViews, so only the field is
        // filled here.
        screen->drawingBoard = board;
        screen->sliderView = slider;
        screen->sliderValueLabel = value;
        screen->sliderTitleLabel = title;
        screen->comparedButton = compared;
        banner.attach(*screen);
        using Screen = RemoveObjectsViewController;
        close->addTarget(*screen, &Screen::close, ui::ControlEvent::TouchUpInside);
        save->addTarget(*screen, &Screen::save, ui::ControlEvent::TouchUpInside);
        help->addTarget(*screen, &Screen::showHelp, ui::ControlEvent::TouchUpInside);
        undo->addTarget(*screen, &Screen::undo, ui::ControlEvent::TouchUpInside);
        redo->addTarget(*screen, &Screen::redo, ui::ControlEvent::TouchUpInside);
        // Compare works while held: touching down shows the original, and lifting the finger
        // inside or outside, or a cancelled touch, restores the edited picture. Without the last
        // two events the original could stay on the board.
        compared->addTarget(*screen, &Screen::showOriginalImage, ui::ControlEvent::TouchDown);
        compared->addTarget(*screen, &Screen::showImage,
                            ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside |
                                ui::ControlEvent::TouchCancel);
        slider->addTarget(*screen, &Screen::sliderValueChanged, ui::ControlEvent::ValueChanged);
        // The same three endings hide the brush size indicator, wherever the finger leaves the
        // slider.
        slider->addTarget(*screen, &Screen::sliderTouchFinished,
                          ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside |
                              ui::ControlEvent::TouchCancel);
    }
    return {root};
}

// A dimmed full-screen root with one centred message. It has no button, because the guide
// controller closes on a touch anywhere.
std::vector<std::shared_ptr<ui::Object>> removeObjectsMaskGuideViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);
    // Partly transparent, so the editor stays visible behind the hint.
    root->setBackgroundColor(gfx::Color::black().withAlphaComponent(0.6));
    auto message = ui::make<ui::Label>();
    message->setFont(foundation::ScreenFonts::medium(16));
    message->setTextColor(gfx::Color::white());
    message->setTextAlignment(gfx::TextAlignment::Center);
    // Zero removes the line limit, so a long translation wraps within the 300 by 88 box.
    message->setNumberOfLines(0);
    message->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(message);
    ui::Constraint::activate({
        message->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        message->centerYAnchor().constraintEqualTo(root->centerYAnchor()),
        message->widthAnchor().constraintEqualToConstant(300),
        message->heightAnchor().constraintEqualToConstant(88),
    });
    // The label is still empty here; the guide sets its text in viewDidLoad through this field.
    if (auto* guide = dynamic_cast<RemoveObjectsMaskGuideViewController*>(owner))
        guide->messageLabel = message;
    return {root};
}

} // namespace ai
