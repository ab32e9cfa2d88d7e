// The outline sheet on the editor: opened from the layer bar for an image layer, closed by its own
// buttons with one undo step (confirm) or the current step back (cancel).
#include <editor/EditViewController.h>

#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>

#include <panels/BorderSettingDelegate.h>
#include <panels/BorderSettingView.h>
#include <panels/ShadowSettingDelegate.h>

#include <ui/Constraint.h>

namespace editor {

namespace {

constexpr double kBorderSheetHeight = 178;
// Closing slides the sheet this much further than its height, well out of sight.
constexpr double kSheetCloseOvershoot = 30;

} // namespace

void EditViewController::showBorderSetting(const std::shared_ptr<EditRenderView>& layerView) {
    if (!dynamic_cast<panels::BorderSettingDelegate*>(layerView.get()))
        return;
    auto panel = ui::make<panels::BorderSettingView>();
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    panel->shouldShowColorPicker = [weak](panels::BorderSettingView& sheet) {
        if (auto self = weak.lock())
            self->startColorPicking(sheet.sharedAs<panels::BorderSettingView>());
    };
    panel->removeColorPicker = [weak] {
        if (auto self = weak.lock())
            self->endColorPicking();
    };
    panel->setDelegateView(layerView);
    panel->loadDefaultSetting();

    // A sheet still on screen goes without recording or restoring anything.
    auto bottom = m_sheets.open(borderSettingView, panel, kBorderSheetHeight);
    panel->dismissSetting = [weak, bottom](panels::BorderSettingView& sheet, bool confirmed) {
        if (auto self = weak.lock())
            self->dismissBorderSetting(sheet.sharedAs<panels::BorderSettingView>(), bottom.lock(), confirmed);
    };
}

void EditViewController::dismissBorderSetting(const std::shared_ptr<panels::BorderSettingView>& panel,
                                              const std::shared_ptr<ui::Constraint>& bottom, bool confirmed) {
    m_sheets.close(panel, bottom, kBorderSheetHeight + kSheetCloseOvershoot);

    for (const auto& layerView : renderViews()) {
        if (auto* layer = dynamic_cast<panels::BorderSettingDelegate*>(layerView.get())) {
            if (confirmed)
                layer->borderSettingConfirmed(panel.get());
            else
                layer->borderSettingCancelled(panel.get());
        }
        if (auto* layer = dynamic_cast<panels::ShadowSettingDelegate*>(layerView.get())) {
            if (confirmed)
                layer->shadowSettingConfirmed(nullptr);
            else
                layer->shadowSettingCancelled(nullptr);
        }
    }
    editOperationView->updateTransform();

    if (confirmed)
        record(EditRecordType::border);
    else
        restoreCurrentRecord();
}

} // namespace editor
