/*
 * Builds the editor's view tree in code and returns its root: a top bar laid out by hand, a
 * content area with the canvas centred in it, and a bottom bar above a banner. Views are created
 * and nested first, then their constraints are collected and activated together. When the owner is
 * an EditViewController, it receives the views and four of the constraints as members, and the
 * buttons are wired to it. Their presses end up in the controller itself, its save flow or its
 * template flow.
 */
#include "EditViewControllerInterface.h"

#include <editor/ColorPicking.h>
#include <editor/EditOperationView.h>
#include <editor/EditViewController.h>
#include <editor/ReplaceIndicatorContainerView.h>
#include <editor/SaveFlow.h>
#include <editor/TemplateDownloadFlow.h>

#include <materials/Template/TemplateDownloadView.h>

#include <panels/EditBackgroundView.h>
#include <panels/EditBarView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>

#include <gfx/Font.h>
#include <gfx/Image.h>
#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/LayoutPriority.h>
#include <ui/PanGestureRecognizer.h>

#include <algorithm>

namespace editor {

namespace {

// This is the root's starting size, not a limit: the main areas are tied to its edges and follow
// when it changes.
constexpr double kScreenWidth = 390;
constexpr double kScreenHeight = 844;
constexpr double kTopBarHeight = 44;
constexpr double kBottomHeight = 80;
// The starting gap below the bottom bar; the constraint that uses it becomes the controller's
// bottomConstraint.
constexpr double kBannerHeight = 50;
// The canvas keeps this distance from the content area's edges.
constexpr double kCanvasMargin = 16;
constexpr double kButtonSize = 44;
constexpr double kSaveWidth = 72;
constexpr double kSaveHeight = 32;
// The save title keeps this much of the pill clear on each side; a title the bar has no room for shrinks,
// to this fraction of its size at the least.
constexpr double kSaveTitleInset = 10;
// For the 14 point save title this allows down to 10.5 points.
constexpr double kSaveTitleMinimumScale = 0.75;
constexpr double kStepLabelWidth = 20;
// Between neighbouring buttons of the bar.
constexpr double kButtonGap = 4;

// The top bar's buttons, placed by hand: close at the left; undo and redo in the middle with their step
// labels; the export size and save at the right; the template cover's eye button before them. Save is as
// wide as its title needs (at least kSaveWidth), up to what the bar leaves right of redo for it and the
// export size; the step labels never show, so that room is theirs.
class EditTopBar : public ui::View {
public:
    using ui::View::View;

    // The layout below uses these buttons and labels without null checks, so they must all be set
    // before the bar is first laid out. editViewControllerInterface fills them right after making
    // the bar.
    std::shared_ptr<ui::Button> close;
    std::shared_ptr<ui::Button> preview;
    std::shared_ptr<ui::Button> undo;
    std::shared_ptr<ui::Button> redo;
    std::shared_ptr<ui::Label> undoSteps;
    std::shared_ptr<ui::Label> redoSteps;
    std::shared_ptr<ui::Button> resolution;
    std::shared_ptr<ui::Button> save;

protected:
    // Undo and redo sit 4 points either side of the middle, and the right-hand group is placed
    // leftwards from save. On a bar 390 wide, undo starts at 147 and redo runs from 199 to 243.
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        const double w = bounds().width();
        const double h = bounds().height();
        const double mid = w / 2;
        close->setFrame({8, 0, kButtonSize, h});
        undo->setFrame({mid - kButtonSize - 4, 0, kButtonSize, h});
        undoSteps->setFrame({mid - kButtonSize - 4 - kStepLabelWidth, 0, kStepLabelWidth, h});
        redo->setFrame({mid + 4, 0, kButtonSize, h});
        redoSteps->setFrame({mid + 4 + kButtonSize, 0, kStepLabelWidth, h});
        const double right = w - 12;
        // What remains for save after redo, the export size and the gaps. At 390 wide, right is
        // 378 and redo with its gap ends at 247; taking off another 4 and 44 leaves 83.
        const double room = right - (mid + 4 + kButtonSize + kButtonGap) - kButtonGap - kButtonSize;
        // With room for 83, a title that needs 60 gives 72, one that needs 78 gives 78, and one
        // that needs 120 gives 83 and has to shrink. The minimum is applied last, so it wins over
        // a smaller room.
        const double saveWidth = std::max(kSaveWidth, std::min(save->intrinsicContentSize().width, room));
        const double saveX = right - saveWidth;
        save->setFrame({saveX, (h - kSaveHeight) / 2, saveWidth, kSaveHeight});
        // With save at 83 wide, saveX is 295 and this button starts at 247, one gap after redo's
        // end.
        resolution->setFrame({saveX - kButtonGap - kButtonSize, 0, kButtonSize, h});
        preview->setFrame({saveX - 2 * kButtonGap - 2 * kButtonSize, 0, kButtonSize, h});
    }
};

// For views placed by constraints: those derived from the autoresizing mask would conflict with
// the ones activated later. The top bar's buttons do not go through here, because the bar sets
// their frames.
template <class T> std::shared_ptr<T> constrained(const std::shared_ptr<T>& view) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

std::shared_ptr<ui::Button> textButton(const std::string& title, double size) {
    auto button = ui::make<ui::Button>();
    button->setTitle(title, ui::ControlState::Normal);
    button->setTitleColor(foundation::ColorUtilities::text1(), ui::ControlState::Normal);
    button->titleLabel()->setFont(gfx::Font::systemFont(size, gfx::Font::Weight::Semibold));
    return button;
}

// An icon button: the image drawn as a template in the text colour, so it follows the appearance.
std::shared_ptr<ui::Button> iconButton(const char* image) {
    auto button = ui::make<ui::Button>();
    // A missing asset leaves a button without a picture and the rest of the bar is built as usual.
    if (auto icon = ui::ImageAssets::named(image))
        button->setImage(icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate),
                         ui::ControlState::Normal);
    button->setTintColor(foundation::ColorUtilities::text1());
    return button;
}

// The constraints come back inactive, so the caller can activate them with the others once both
// views are in the same tree.
std::vector<std::shared_ptr<ui::Constraint>> pin(ui::View& view, ui::View& to) {
    return {view.leadingAnchor().constraintEqualTo(to.leadingAnchor()),
            view.trailingAnchor().constraintEqualTo(to.trailingAnchor()),
            view.topAnchor().constraintEqualTo(to.topAnchor()),
            view.bottomAnchor().constraintEqualTo(to.bottomAnchor())};
}

} // namespace

// The returned list holds the root alone; the other views are kept as its descendants. With a null
// owner or one of another type the same tree is built, but no member is set and no button is
// connected here.
std::vector<std::shared_ptr<ui::Object>> editViewControllerInterface(ui::Object* owner) {
    using foundation::ColorUtilities::background3;
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, kScreenWidth, kScreenHeight});
    root->setBackgroundColor(
        foundation::ColorUtilities::dynamic(gfx::Color::grey(0.07), gfx::Color::clear()));

    // Top bar.
    auto topBar = constrained(ui::make<EditTopBar>());
    topBar->close = foundation::ExitMark::makeButton("edit_close", "close");
    // The eye picture is used as it is, while undo and redo are drawn as templates in the text
    // colour.
    topBar->preview = ui::make<ui::Button>();
    topBar->preview->setImage(ui::ImageAssets::named("eye_fill"), ui::ControlState::Normal);
    topBar->undo = iconButton("edit_undo");
    topBar->undo->setAccessibilityLabel("undo");
    topBar->redo = iconButton("edit_redo");
    topBar->redo->setAccessibilityLabel("redo");
    topBar->undoSteps = ui::make<ui::Label>();
    topBar->redoSteps = ui::make<ui::Label>();
    topBar->resolution = textButton("HD", 13);
    topBar->resolution->setAccessibilityLabel("export size");
    topBar->save = textButton("SAVE", 14);
    topBar->save->setBackgroundColor(foundation::ColorUtilities::mainColor());
    topBar->save->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    // Half of 32 gives a radius of 16, which rounds the ends into a pill.
    topBar->save->layer()->setCornerRadius(kSaveHeight / 2);
    // The insets come out of the button's width: at 83 wide they leave 63 for the title, just
    // enough for one that measures 84 at full size and shrinks to 0.75.
    topBar->save->setContentEdgeInsets({0, kSaveTitleInset, 0, kSaveTitleInset});
    topBar->save->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    topBar->save->titleLabel()->setMinimumScaleFactor(kSaveTitleMinimumScale);
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{
             topBar->close, topBar->preview, topBar->undoSteps, topBar->undo, topBar->redo, topBar->redoSteps,
             topBar->resolution, topBar->save})
        topBar->addSubview(view);
    root->addSubview(topBar);

    // Content: the canvas centred at the largest size of its aspect.
    auto mainContent = constrained(ui::make<ui::View>());
    // The content area is added after the top bar and so lies above it; without clipping, what it
    // draws could cover the bar.
    mainContent->setClipsToBounds(true);
    root->addSubview(mainContent);
    auto background = constrained(ui::make<panels::EditBackgroundView>());
    // The canvas: what its layers draw beyond it (a shadow, a layer dragged half off) is not in the picture.
    auto center = constrained(ui::make<ui::View>());
    center->setClipsToBounds(true);
    auto replaceButtons = constrained(ui::make<ReplaceIndicatorContainerView>());
    auto operation = constrained(ui::make<EditOperationView>());
    auto download = constrained(ui::make<materials::TemplateDownloadView>());
    // This view and the container of the cancel button both start hidden; the controller gets hold
    // of both further down.
    download->setHidden(true);
    auto cancelContainer = constrained(ui::make<ui::View>());
    cancelContainer->setHidden(true);
    auto cancelButton = constrained(ui::make<ui::Button>());
    cancelContainer->addSubview(cancelButton);
    // The order is the stacking order, later views on top. The canvas lies over its background,
    // the operation view over the canvas, and the cancel button comes last so that the download
    // view cannot cover it.
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{background, center, operation,
                                                                   replaceButtons, download, cancelContainer})
        mainContent->addSubview(view);

    // Bottom: the bar area above the banner; the insert fills behind the banner.
    auto bottom = constrained(ui::make<ui::View>());
    bottom->setBackgroundColor(background3());
    auto editBar = constrained(ui::make<panels::EditBarView>());
    bottom->addSubview(editBar);
    auto bottomInsert = constrained(ui::make<ui::View>());
    bottomInsert->setBackgroundColor(background3());
    auto banner = constrained(ui::make<ui::View>());
    // The insert takes up the same strip as the banner, from the bottom bar down to the root's
    // edge, so it is added first to lie behind it.
    root->addSubview(bottomInsert);
    root->addSubview(bottom);
    root->addSubview(banner);

    // Made outside the list below, like the canvas aspect and the bottom bar's height and offset,
    // because the controller gets these by name.
    auto topBarTop = topBar->topAnchor().constraintEqualTo(root->topAnchor(), 0);
    // The multiplier of 1 makes the canvas square to begin with.
    auto aspect = center->widthAnchor().constraintEqualTo(center->heightAnchor(), 1, 0);
    aspect->setIdentifier("canvas aspect");
    auto bottomHeight = bottom->heightAnchor().constraintEqualToConstant(kBottomHeight);
    // The root comes first in this relation, so a positive constant lifts the bar. On a root 844
    // high the bar's bottom is at 794 and its top at 714, which leaves 670 for the content under
    // the 44 point top bar.
    auto bottomOffset = root->bottomAnchor().constraintEqualTo(bottom->bottomAnchor(), kBannerHeight);
    // This and the next constraint pull the canvas out to the margins, but one aspect alone can
    // meet both. The limits in the list stop it at 358 by 638 on a root of 390 by 844. A square
    // canvas therefore meets the width and ends at 358 by 358, while an aspect of 0.5 meets the
    // height and ends at 319 by 638.
    auto fillWidth =
        center->widthAnchor().constraintEqualTo(mainContent->widthAnchor(), 1, -2 * kCanvasMargin);
    auto fillHeight =
        center->heightAnchor().constraintEqualTo(mainContent->heightAnchor(), 1, -2 * kCanvasMargin);
    // The low priority lets one of the two give way; as required constraints they would conflict
    // with the aspect.
    fillWidth->setPriority(ui::LayoutPriority::defaultLow);
    fillHeight->setPriority(ui::LayoutPriority::defaultLow);

    // The edit bar has a fixed height and hangs from the top of the bottom view, so a change to
    // bottomHeight does not stretch it.
    std::vector<std::shared_ptr<ui::Constraint>> constraints{
        topBarTop,
        topBar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        topBar->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        topBar->heightAnchor().constraintEqualToConstant(kTopBarHeight),
        mainContent->topAnchor().constraintEqualTo(topBar->bottomAnchor()),
        mainContent->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        mainContent->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        mainContent->bottomAnchor().constraintEqualTo(bottom->topAnchor()),
        center->centerXAnchor().constraintEqualTo(mainContent->centerXAnchor()),
        center->centerYAnchor().constraintEqualTo(mainContent->centerYAnchor()),
        aspect,
        center->widthAnchor().constraintLessThanOrEqualTo(mainContent->widthAnchor(), -2 * kCanvasMargin),
        center->heightAnchor().constraintLessThanOrEqualTo(mainContent->heightAnchor(), -2 * kCanvasMargin),
        fillWidth,
        fillHeight,
        cancelContainer->centerXAnchor().constraintEqualTo(mainContent->centerXAnchor()),
        cancelContainer->bottomAnchor().constraintEqualTo(mainContent->bottomAnchor(), -12),
        cancelContainer->widthAnchor().constraintEqualToConstant(96),
        cancelContainer->heightAnchor().constraintEqualToConstant(36),
        bottom->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bottom->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bottomHeight,
        bottomOffset,
        editBar->leadingAnchor().constraintEqualTo(bottom->leadingAnchor()),
        editBar->trailingAnchor().constraintEqualTo(bottom->trailingAnchor()),
        editBar->topAnchor().constraintEqualTo(bottom->topAnchor()),
        editBar->heightAnchor().constraintEqualToConstant(kBottomHeight),
        bottomInsert->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bottomInsert->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bottomInsert->topAnchor().constraintEqualTo(bottom->bottomAnchor()),
        bottomInsert->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        banner->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        banner->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        banner->topAnchor().constraintEqualTo(bottom->bottomAnchor()),
        banner->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
    };
    // These are siblings of the canvas, not its subviews, so they need their own ties to its edges
    // to follow it when the aspect changes.
    for (auto& view : std::vector<std::shared_ptr<ui::View>>{background, replaceButtons, download}) {
        auto edges = pin(*view, *center);
        constraints.insert(constraints.end(), edges.begin(), edges.end());
    }
    // The operation view spans the whole content area, which lets it reach beyond the canvas
    // edges.
    auto operationEdges = pin(*operation, *mainContent);
    constraints.insert(constraints.end(), operationEdges.begin(), operationEdges.end());
    auto cancelEdges = pin(*cancelButton, *cancelContainer);
    constraints.insert(constraints.end(), cancelEdges.begin(), cancelEdges.end());
    // By now the views are all under the root, which is needed because many of these constraints
    // join views with different parents.
    ui::Constraint::activate(constraints);

    if (auto* screen = dynamic_cast<EditViewController*>(owner)) {
        screen->topBar = topBar;
        screen->closeButton = topBar->close;
        screen->previewThumbnailButton = topBar->preview;
        screen->undoButton = topBar->undo;
        screen->redoButton = topBar->redo;
        screen->undoStepLabel = topBar->undoSteps;
        screen->redoStepLabel = topBar->redoSteps;
        screen->resolutionMenuView = topBar->resolution;
        screen->saveButton = topBar->save;
        screen->mainContentView = mainContent;
        screen->backgroundView = background;
        screen->centerView = center;
        screen->editOperationView = operation;
        screen->modelReplaceButtonView = replaceButtons;
        screen->downloadProgress = download;
        screen->downloadCancelButton = cancelButton;
        screen->cancelButtonContainer = cancelContainer;
        screen->bottomView = bottom;
        screen->editBarView = editBar;
        screen->bottomInsertView = bottomInsert;
        screen->adBannerView = banner;
        // With these four the controller can shift the top bar, reshape the canvas and resize or
        // lift the bottom bar without building the tree again.
        screen->topBarTopConstraint = topBarTop;
        screen->centerViewAspect = aspect;
        screen->bottomViewHeight = bottomHeight;
        screen->bottomConstraint = bottomOffset;

        // The buttons keep the callbacks below and the controller keeps the buttons, so a strong
        // pointer here would form a cycle.
        const auto weak = screen->weakAs<EditViewController>();
        // The save flow's and the template flow's buttons act while the screen lives.
        const auto onButton = [&](ui::Button& button, void (*action)(EditViewController&, ui::Button&)) {
            // The action is a plain function pointer, so the lambdas passed in cannot capture;
            // they get the controller and the pressed button as arguments.
            button.addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control& sender) {
                auto self = weak.lock();
                // The sender arrives as a general control, and one that is not a button is
                // ignored.
                auto* pressed = dynamic_cast<ui::Button*>(&sender);
                if (self && pressed)
                    action(*self, *pressed);
            });
        };
        topBar->close->addTarget(*screen, &EditViewController::dismissVC, ui::ControlEvent::TouchUpInside);
        onButton(*topBar->resolution, [](EditViewController& editor, ui::Button& sender) {
            editor.saveFlow().showResolutionMenu(sender);
        });
        onButton(*topBar->save, [](EditViewController& editor, ui::Button& sender) {
            editor.saveFlow().saveContent(sender);
        });
        topBar->undo->addTarget(*screen, &EditViewController::undo, ui::ControlEvent::TouchUpInside);
        topBar->redo->addTarget(*screen, &EditViewController::redo, ui::ControlEvent::TouchUpInside);
        onButton(*topBar->preview, [](EditViewController& editor, ui::Button&) {
            editor.templateFlow().showTemplateThumbnail();
        });
        onButton(*cancelButton,
                 [](EditViewController& editor, ui::Button&) { editor.templateFlow().cancelDownload(); });

        // The eyedropper's pan on the canvas, off until colours are picked.
        auto pickerPan = ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
            // The callback belongs to this one pan recognizer, which is what the static cast below
            // relies on.
            if (auto self = weak.lock())
                self->colorPicking().handlePanGestureRecognizer(
                    static_cast<ui::PanGestureRecognizer&>(recognizer));
        });
        pickerPan->setEnabled(false);
        // The controller keeps the recognizer as well, since switching it on later takes a pointer
        // to it.
        center->addGestureRecognizer(pickerPan);
        screen->pickerPanGestureRecognizer = pickerPan;
    }
    return {root};
}

} // namespace editor
