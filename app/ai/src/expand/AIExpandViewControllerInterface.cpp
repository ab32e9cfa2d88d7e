/*
 * Builds the view tree of the AI expand screen in code and connects it to its controller. A single
 * function creates the controls, puts them under one root, gathers the layout constraints in one
 * list and activates them together, then hands the controls to the owner and hooks up the touch
 * actions. The order matters, because the constraints need the views to be in the tree already.
 * The vertical layout is chained upwards from the bottom edge, and the canvas area takes whatever
 * height remains.
 */
#include "AIExpandViewControllerInterface.h"

#include <ai/expand/AIExpandAspectRatioView.h>
#include <ai/expand/AIExpandSegmentMenuView.h>
#include <ai/expand/AIExpandViewController.h>
#include <ai/expand/ExpandResultCompareView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/ProportionSliderView.h>
#include <foundation/ScreenFonts.h>
#include <foundation/TopBar.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>
#include <gfx/Image.h>

#include <initializer_list>

namespace ai {

namespace {

constexpr double kTopBarTop = 44;
constexpr double kButtonSide = 44;
constexpr double kMargin = 8;
// Save is at least this wide, and as wide as its title needs up to the redo button.
constexpr double kSaveWidth = 72;
// 44 + 44 + 12 = 100, so the canvas area starts 12 points below the bar buttons.
constexpr double kCanvasTop = kTopBarTop + kButtonSide + 12;
constexpr double kCanvasSide = 16;
constexpr double kMenuHeight = 44;
constexpr double kChoiceHeight = 100;
constexpr double kExpandHeight = 50;
constexpr double kExpandSide = 24;
// With the gaps, 34 + 50 + 10 + 100 + 10 + 44 + 10 = 258 points lie below the canvas area. On a
// root 844 points high the canvas gets 844 - 100 - 258 = 486, and it absorbs a change to any of
// these heights.
constexpr double kBottomInset = 34;
constexpr double kGap = 10;

// A bar glyph drawn as a template in the text colour, as the cutout screen's, so it reads in either
// appearance.
std::shared_ptr<ui::Button> imageButton(const char* image, const char* identifier) {
    auto button = ui::make<ui::Button>();
    button->setTintColor(foundation::ColorUtilities::text1());
    // If the image isn't found the button simply has no picture. It is still returned with its
    // tint and identifier, so the layout and wiring below need no check for it.
    if (auto glyph = ui::ImageAssets::named(image))
        button->setImage(glyph->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate),
                         ui::ControlState::Normal);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiExpandViewControllerInterface(ui::Object* owner) {
    // The root keeps its autoresizing behaviour, unlike the views inside it. They are pinned to
    // its edges and centre, so they follow when its size changes.
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);
    root->setBackgroundColor(foundation::ColorUtilities::background1());

    auto back = foundation::ExitMark::makeButton("edit_close", "close");
    back->setAccessibilityIdentifier("close");
    auto help = imageButton("cutout_help", "help");
    auto undo = imageButton("edit_undo", "undo");
    auto redo = imageButton("edit_redo", "redo");
    auto save = ui::make<ui::Button>();
    save->setAccessibilityIdentifier("save");
    save->setTitleColor(foundation::ColorUtilities::mainColor(), ui::ControlState::Normal);
    save->titleLabel()->setFont(foundation::ScreenFonts::semibold(16));
    auto container = ui::make<ui::View>();
    // The result view is a sibling of this container, not a child, so this clipping does not apply
    // to it. The two only share a frame, through the constraints below.
    container->setClipsToBounds(true);
    auto result = ui::make<ExpandResultCompareView>();
    auto menu = ui::make<AIExpandSegmentMenuView>();
    auto slider = ui::make<foundation::ProportionSliderView>();
    auto strip = ui::make<AIExpandAspectRatioView>();
    auto expand = ui::make<ui::Button>();
    expand->setAccessibilityIdentifier("expand");
    expand->setBackgroundColor(foundation::ColorUtilities::mainColor());
    expand->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    // Half of the fixed height of 50 gives fully rounded ends. The radius is a plain number, so it
    // has to change together with the height constraint.
    expand->layer()->setCornerRadius(kExpandHeight / 2);
    // Our own look for "nothing to expand": the button shows through, faded.
    auto cover = ui::make<ui::View>();
    cover->setAlpha(0.6);
    cover->layer()->setCornerRadius(kExpandHeight / 2);

    // The list order is the stacking order. The result lies over the container, the strip over the
    // slider that fills the same area, and the cover over the expand button, so it has to come
    // after that button.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>>{
             container, result, back, help, undo, redo, save, menu, slider, strip, expand, cover}) {
        // Without this, constraints derived from each view's initial frame would conflict with the
        // ones activated below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    // Reads the view's superview for the top edge, so it may only be called once the loop above
    // has added the view.
    auto square = [](const std::shared_ptr<ui::View>& view) {
        return std::vector<std::shared_ptr<ui::Constraint>>{
            view->widthAnchor().constraintEqualToConstant(kButtonSide),
            view->heightAnchor().constraintEqualToConstant(kButtonSide),
            view->topAnchor().constraintEqualTo(view->superview()->topAnchor(), kTopBarTop)};
    };
    // Undo and redo sit either side of the centre line, 16 points apart. On a root 390 points
    // wide, back spans 8 to 52, help 60 to 104, undo 143 to 187 and redo 203 to 247.
    std::vector<std::shared_ptr<ui::Constraint>> constraints{
        back->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        help->leadingAnchor().constraintEqualTo(back->trailingAnchor(), kMargin),
        undo->trailingAnchor().constraintEqualTo(root->centerXAnchor(), -kMargin),
        redo->leadingAnchor().constraintEqualTo(root->centerXAnchor(), kMargin),
        save->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        save->topAnchor().constraintEqualTo(root->topAnchor(), kTopBarTop),
        save->heightAnchor().constraintEqualToConstant(kButtonSide),

        container->topAnchor().constraintEqualTo(root->topAnchor(), kCanvasTop),
        container->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kCanvasSide),
        container->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kCanvasSide),
        container->bottomAnchor().constraintEqualTo(menu->topAnchor(), -kGap),
        result->topAnchor().constraintEqualTo(container->topAnchor()),
        result->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
        result->trailingAnchor().constraintEqualTo(container->trailingAnchor()),
        result->bottomAnchor().constraintEqualTo(container->bottomAnchor()),

        menu->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        menu->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        menu->heightAnchor().constraintEqualToConstant(kMenuHeight),
        menu->bottomAnchor().constraintEqualTo(strip->topAnchor(), -kGap),
        strip->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        strip->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        strip->heightAnchor().constraintEqualToConstant(kChoiceHeight),
        strip->bottomAnchor().constraintEqualTo(expand->topAnchor(), -kGap),
        slider->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        slider->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        slider->topAnchor().constraintEqualTo(strip->topAnchor()),
        slider->bottomAnchor().constraintEqualTo(strip->bottomAnchor()),

        expand->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kExpandSide),
        expand->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kExpandSide),
        expand->heightAnchor().constraintEqualToConstant(kExpandHeight),
        expand->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -kBottomInset),
        cover->leadingAnchor().constraintEqualTo(expand->leadingAnchor()),
        cover->trailingAnchor().constraintEqualTo(expand->trailingAnchor()),
        cover->topAnchor().constraintEqualTo(expand->topAnchor()),
        cover->bottomAnchor().constraintEqualTo(expand->bottomAnchor()),
    };
    // Save is left out because its width depends on its title. It has its own top and height
    // above, and only its trailing edge is pinned there, so the width has to come from the
    // constraints added next.
    for (const auto& button : {back, help, undo, redo}) {
        auto sized = square(button);
        constraints.insert(constraints.end(), sized.begin(), sized.end());
    }
    auto saveWidth = foundation::TopBar::fitTitleButton(*save, *redo, kSaveWidth, 0, kMargin);
    constraints.insert(constraints.end(), saveWidth.begin(), saveWidth.end());
    // Constraints between two views need a common ancestor when they are activated, which is why
    // this comes after all the subviews are added.
    ui::Constraint::activate(constraints);

    // A null owner, or one of another type, fails the cast. The same tree is still returned, but
    // no fields are filled and no actions are attached.
    if (auto* screen = dynamic_cast<AIExpandViewController*>(owner)) {
        screen->backButton = back;
        screen->helpButton = help;
        screen->undoButton = undo;
        screen->redoButton = redo;
        screen->saveButton = save;
        screen->expandButton = expand;
        screen->mainContainerView = container;
        screen->resultView = result;
        screen->segmentMenu = menu;
        screen->proportionSliderView = slider;
        screen->aspectRatioView = strip;
        screen->expandMaskView = cover;
        using Screen = AIExpandViewController;
        // The action runs when the finger lifts inside the button, so sliding off before release
        // cancels it.
        const auto up = ui::ControlEvent::TouchUpInside;
        back->addTarget(*screen, &Screen::close, up);
        help->addTarget(*screen, &Screen::showHelp, up);
        undo->addTarget(*screen, &Screen::undo, up);
        redo->addTarget(*screen, &Screen::redo, up);
        save->addTarget(*screen, &Screen::saveResult, up);
        expand->addTarget(*screen, &Screen::expandImage, up);
    }
    // Only the root needs returning, since the other views hang below it as subviews.
    return {root};
}

} // namespace ai
