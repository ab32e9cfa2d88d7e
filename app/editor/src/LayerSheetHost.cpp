#include <editor/LayerSheetHost.h>

#include <editor/ColorPicking.h>
#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>
#include <editor/EditViewController.h>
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
    auto& editor = m_editor;
    if (auto earlier = std::dynamic_pointer_cast<ui::View>(slot.lock()))
        earlier->removeFromSuperview();
    slot = std::dynamic_pointer_cast<panels::LayerSettingPanel>(sheet);
    editor.editOperationView->shouldHideButtons = true;
    editor.editOperationView->hideButtons();
    editor.modelReplaceButtonView->setHidden(true);

    auto root = editor.view();
    root->insertSubview(sheet, *editor.adBannerView, false);
    sheet->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto bottom = sheet->bottomAnchor().constraintEqualTo(editor.bottomView->bottomAnchor(), height);
    ui::Constraint::activate({sheet->leftAnchor().constraintEqualTo(root->leftAnchor()),
                              sheet->rightAnchor().constraintEqualTo(root->rightAnchor()),
                              sheet->heightAnchor().constraintEqualToConstant(height), bottom});
    root->layoutIfNeeded();
    std::weak_ptr<EditViewController> weak = editor.weakAs<EditViewController>();
    std::weak_ptr<ui::Constraint> weakBottom = bottom;
    core::DispatchQueue::main().async([weak, weakBottom] {
        auto self = weak.lock();
        auto constraint = weakBottom.lock();
        if (!self || !constraint)
            return;
        constraint->setConstant(0);
        ui::View::animate(kSheetSlideDuration, [weak] {
            if (auto self = weak.lock())
                self->view()->layoutIfNeeded();
        });
    });

    // Text layers would stand over the layer being set.
    for (const auto& layerView : editor.renderViews())
        layerView->setHidden(bool(std::dynamic_pointer_cast<TextRenderView>(layerView)));
    editor.enterPanelMode();
    return bottom;
}

void LayerSheetHost::close(const std::shared_ptr<ui::View>& sheet,
                           const std::shared_ptr<ui::Constraint>& bottom, double distance) {
    auto& editor = m_editor;
    editor.exitPanelMode();
    editor.colorPicking().endColorPicking();
    editor.editOperationView->shouldHideButtons = false;
    editor.editOperationView->showButtons();
    editor.modelReplaceButtonView->setHidden(false);
    for (const auto& layerView : editor.renderViews())
        layerView->setHidden(false);

    if (bottom)
        bottom->setConstant(distance);
    std::weak_ptr<EditViewController> weak = editor.weakAs<EditViewController>();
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

} // namespace editor
