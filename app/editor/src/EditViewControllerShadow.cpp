// The shadow sheet on the editor: opened from the layer bar for an image layer, closed by its own
// buttons with one undo step (confirm) or the current step back (cancel).
#include <editor/EditViewController.h>

#include <editor/EditOperationView.h>
#include <editor/EditRenderModel.h>
#include <editor/EditRenderView.h>

#include <panels/ShadowSettingDelegate.h>
#include <panels/ShadowSettingView.h>

#include <ui/Constraint.h>

namespace editor {

namespace {

constexpr double kShadowSheetHeight = 178;
// Closing slides the sheet this much further than its height, well out of sight.
constexpr double kSheetCloseOvershoot = 30;

} // namespace

void EditViewController::showShadowSetting(const std::shared_ptr<EditRenderView>& layerView) {
    if (!dynamic_cast<panels::ShadowSettingDelegate*>(layerView.get()))
        return;
    // At its final size from the start, so that the tab controls lay out before the sheet is inserted.
    auto panel =
        ui::make<panels::ShadowSettingView>(gfx::Rect{0, 0, view()->bounds().width(), kShadowSheetHeight});
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    panel->shouldShowColorPicker = [weak](panels::ShadowSettingView& sheet) {
        if (auto self = weak.lock())
            self->startColorPicking(sheet.sharedAs<panels::ShadowSettingView>());
    };
    panel->removeColorPicker = [weak] {
        if (auto self = weak.lock())
            self->endColorPicking();
    };
    panel->setDelegateView(layerView);
    panel->loadDefaultSetting();

    // A sheet still on screen goes without recording or restoring anything.
    auto bottom = m_sheets.open(shadowSettingView, panel, kShadowSheetHeight);
    panel->dismissSetting = [weak, bottom](panels::ShadowSettingView& sheet, bool confirmed) {
        if (auto self = weak.lock())
            self->dismissShadowSetting(sheet.sharedAs<panels::ShadowSettingView>(), bottom.lock(), confirmed);
    };
}

void EditViewController::dismissShadowSetting(const std::shared_ptr<panels::ShadowSettingView>& panel,
                                              const std::shared_ptr<ui::Constraint>& bottom, bool confirmed) {
    m_sheets.close(panel, bottom, kShadowSheetHeight + kSheetCloseOvershoot);

    for (const auto& layerView : renderViews()) {
        if (auto* layer = dynamic_cast<panels::ShadowSettingDelegate*>(layerView.get())) {
            if (confirmed)
                layer->shadowSettingConfirmed(panel.get());
            else
                layer->shadowSettingCancelled(panel.get());
        }
        // A layer moved while the sheet was open keeps its place on confirm and goes back on cancel.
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
        record(EditRecordType::shadow);
    else
        restoreCurrentRecord();
}

} // namespace editor
