/*
 * Slides a settings sheet up from the bottom of the editor and down again, and switches the views
 * around it meanwhile. open() hands back the sheet's bottom constraint weakly, and close() needs
 * it to slide that sheet out. The buttons and text layers that open() hides are shown again by
 * close(), so an opened sheet has to end in close() unless another one takes its slot.
 */
#include <editor/LayerSheetHost.h>

#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>
#include <editor/EditorScreen.h>
#include <editor/EditorViews.h>
#include <editor/Eyedropper.h>
#include <editor/TextRenderView.h>

#include <panels/LayerSettingPanel.h>

#include <core/DispatchQueue.h>
#include <ui/Constraint.h>

namespace editor {

namespace {

constexpr double kSheetSlideDuration = 0.25;

} // namespace

std::weak_ptr<ui::Constraint> LayerSheetHost::open(std::weak_ptr<panels::LayerSettingPanel>& slot,
                                                   const std::shared_ptr<ui::View>& sheet, double height) {
    // The slot holds the panel interface, so a cross-cast is needed to reach the view; an expired
    // slot gives null.
    if (auto earlier = std::dynamic_pointer_cast<ui::View>(slot.lock()))
        earlier->removeFromSuperview();
    slot = std::dynamic_pointer_cast<panels::LayerSettingPanel>(sheet);
    m_uses.views.editOperationView()->shouldHideButtons = true;
    m_uses.views.editOperationView()->hideButtons();
    m_uses.views.modelReplaceButtonView()->setHidden(true);

    auto root = m_uses.views.rootView();
    root->insertSubview(sheet, *m_uses.views.adBannerView(), false);
    sheet->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Pins the sheet its own height too low: a sheet of 178 starts 178 points below its place.
    auto bottom = sheet->bottomAnchor().constraintEqualTo(m_uses.views.bottomView()->bottomAnchor(), height);
    ui::Constraint::activate({sheet->leftAnchor().constraintEqualTo(root->leftAnchor()),
                              sheet->rightAnchor().constraintEqualTo(root->rightAnchor()),
                              sheet->heightAnchor().constraintEqualToConstant(height), bottom});
    // Settles the low starting position now, so that the animation has somewhere to start from.
    root->layoutIfNeeded();
    auto alive = m_uses.screen.lifetime();
    std::weak_ptr<ui::Constraint> weakBottom = bottom;
    // The block runs on a later turn of the main queue and holds a bare this, so it locks the
    // screen's lifetime token before touching anything.
    core::DispatchQueue::main().async([alive, this, weakBottom] {
        auto keep = alive.lock();
        auto constraint = weakBottom.lock();
        if (!keep || !constraint)
            return;
        constraint->setConstant(0);
        // Setting the constant moves nothing by itself; the layout pass inside the animation does.
        ui::View::animate(kSheetSlideDuration, [alive, this] {
            if (auto keep = alive.lock())
                m_uses.views.rootView()->layoutIfNeeded();
        });
    });

    // Text layers would stand over the layer being set.
    for (const auto& layerView : m_uses.views.renderViews())
        layerView->setHidden(bool(std::dynamic_pointer_cast<TextRenderView>(layerView)));
    m_uses.screen.enterPanelMode();
    return bottom;
}

void LayerSheetHost::close(const std::shared_ptr<ui::View>& sheet,
                           const std::shared_ptr<ui::Constraint>& bottom, double distance) {
    m_uses.screen.exitPanelMode();
    m_uses.eyedropper.endColorPicking();
    m_uses.views.editOperationView()->shouldHideButtons = false;
    m_uses.views.editOperationView()->showButtons();
    m_uses.views.modelReplaceButtonView()->setHidden(false);
    for (const auto& layerView : m_uses.views.renderViews())
        layerView->setHidden(false);

    // An expired constraint skips the slide, but the sheet is still removed when the animation
    // ends.
    if (bottom)
        bottom->setConstant(distance);
    auto alive = m_uses.screen.lifetime();
    // Held weakly, so the pending animation does not prolong the sheet's life.
    std::weak_ptr<ui::View> weakSheet = sheet;
    ui::View::animate(
        kSheetSlideDuration, 0, {ui::View::AnimationCurve::EaseOut},
        [alive, this] {
            if (auto keep = alive.lock())
                m_uses.views.rootView()->layoutIfNeeded();
        },
        [weakSheet](bool) {
            if (auto sheet = weakSheet.lock())
                sheet->removeFromSuperview();
        });
}

} // namespace editor
