// The opacity sheet on the editor: opened from the layer bar for an image layer, closed by its own
// buttons with one undo step (confirm) or the current step back (cancel).
#include <editor/EditViewController.h>

#include <editor/EditOperationView.h>
#include <editor/EditRenderModel.h>
#include <editor/EditRenderView.h>

#include <panels/OpacitySettingDelegate.h>
#include <panels/OpacitySettingView.h>

#include <core/DispatchQueue.h>
#include <ui/Constraint.h>

namespace editor {

namespace {

constexpr double kOpacitySheetHeight = 178;
// Closing slides the sheet this much further than its height, well out of sight.
constexpr double kSheetCloseOvershoot = 30;

} // namespace

void EditViewController::showOpacitySettings(const std::shared_ptr<EditRenderView>& layerView) {
    if (!dynamic_cast<panels::OpacitySettingDelegate*>(layerView.get()))
        return;
    auto panel = ui::make<panels::OpacitySettingView>();
    auto bottom = m_sheets.open(opacitySettingView, panel, kOpacitySheetHeight);
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    panel->dismissSetting = [weak, bottom](panels::OpacitySettingView& sheet, bool confirmed) {
        if (auto self = weak.lock())
            self->dismissOpacitySettings(sheet.sharedAs<panels::OpacitySettingView>(), bottom.lock(),
                                         kOpacitySheetHeight, confirmed);
    };

    // The layer is handed over once the sheet has started to slide up.
    std::weak_ptr<panels::OpacitySettingView> weakPanel = panel;
    std::weak_ptr<EditRenderView> weakLayer = layerView;
    core::DispatchQueue::main().async([weakPanel, weakLayer] {
        auto sheet = weakPanel.lock();
        if (!sheet)
            return;
        if (auto layer = weakLayer.lock())
            sheet->setDelegateView(layer);
        sheet->loadDefaultSetting();
    });
}

void EditViewController::dismissOpacitySettings(const std::shared_ptr<panels::OpacitySettingView>& panel,
                                                const std::shared_ptr<ui::Constraint>& bottom, double height,
                                                bool confirmed) {
    m_sheets.close(panel, bottom, height + kSheetCloseOvershoot);
    for (const auto& layerView : renderViews()) {
        if (auto* layer = dynamic_cast<panels::OpacitySettingDelegate*>(layerView.get())) {
            if (confirmed)
                layer->opacitySettingConfirmed(panel.get());
            else
                layer->opacitySettingCancelled(panel.get());
        }
        const auto& model = layerView->editRenderModel();
        if (confirmed) {
            if (model)
                model->transform = layerView->trans();
        } else {
            layerView->setTrans(model ? model->transform : gfx::AffineTransform{});
        }
    }
    editOperationView->updateTransform();

    if (confirmed)
        record(EditRecordType::opacity);
    else
        restoreCurrentRecord();
}

} // namespace editor
