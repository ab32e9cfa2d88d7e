// The sheets that slide up from below the tool bar (opacity, outline, shadow, filter) and the layer views
// that step aside while one is open.
#include <editor/EditViewController.h>

#include <editor/EditRenderView.h>
#include <editor/TextRenderView.h>

#include <core/DispatchQueue.h>
#include <ui/Constraint.h>

namespace editor {

namespace {

constexpr double kSheetSlideDuration = 0.25;

} // namespace

// Places the sheet at its final size but its own height too low, then slides it up on a later turn
// of the main queue. The bottom constraint is returned before the slide starts, and
// dismissBottomSheet needs it to move the sheet away.
std::shared_ptr<ui::Constraint> EditViewController::presentBottomSheet(const std::shared_ptr<ui::View>& sheet,
                                                                       double height) {
    auto root = view();
    // The sheet has to be in the tree before constraints that tie it to the root and the bottom
    // view are activated.
    root->insertSubview(sheet, *adBannerView, false);
    sheet->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto bottom = sheet->bottomAnchor().constraintEqualTo(bottomView->bottomAnchor(), height);
    ui::Constraint::activate({sheet->leftAnchor().constraintEqualTo(root->leftAnchor()),
                              sheet->rightAnchor().constraintEqualTo(root->rightAnchor()),
                              sheet->heightAnchor().constraintEqualToConstant(height), bottom});
    // Settles the waiting position, which gives the slide a frame to start from.
    root->layoutIfNeeded();

    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    std::weak_ptr<ui::Constraint> weakBottom = bottom;
    core::DispatchQueue::main().async([weak, weakBottom] {
        auto self = weak.lock();
        auto constraint = weakBottom.lock();
        if (!self || !constraint)
            return;
        // The new constant moves nothing by itself; the layout inside the animation block does.
        constraint->setConstant(0);
        ui::View::animate(kSheetSlideDuration, [weak] {
            if (auto self = weak.lock())
                self->view()->layoutIfNeeded();
        });
    });
    return bottom;
}

// The distance is measured from the resting place: the sheet's height takes it back to where it
// waited, a larger value further down. Without a constraint the sheet does not move but is still
// removed when the animation ends.
void EditViewController::dismissBottomSheet(const std::shared_ptr<ui::View>& sheet,
                                            const std::shared_ptr<ui::Constraint>& bottom, double distance) {
    if (bottom)
        bottom->setConstant(distance);
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    std::weak_ptr<ui::View> weakSheet = sheet;
    ui::View::animate(
        kSheetSlideDuration, 0, {ui::View::AnimationCurve::EaseOut},
        [weak] {
            if (auto self = weak.lock())
                self->view()->layoutIfNeeded();
        },
        [weakSheet](bool) {
            if (auto sheet = weakSheet.lock())
                sheet->removeFromSuperview();
        });
}

// Sets the flag on each layer, so layers of other kinds that were hidden come back into view.
void EditViewController::hideTextLayerViews() {
    for (const auto& layerView : renderViews())
        layerView->setHidden(bool(std::dynamic_pointer_cast<TextRenderView>(layerView)));
}

void EditViewController::showAllLayerViews() {
    for (const auto& layerView : renderViews())
        layerView->setHidden(false);
}

} // namespace editor
