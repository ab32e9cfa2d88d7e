// The filter and adjust sheet on the editor: opened from the layer bar for an image layer on either tab,
// closed by its own buttons with one undo step (confirm) or the current step back (cancel).
#include <editor/EditViewController.h>

#include <editor/EditImageRenderView.h>
#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>

#include <panels/FilterSettingView.h>

#include <ui/Constraint.h>

namespace editor {

namespace {

// The sheet's height, which is also how far below its place it waits and slides back.
constexpr double kFilterSheetHeight = 240;

} // namespace

void EditViewController::showFilterSettingView(const std::shared_ptr<EditRenderView>& layerView,
                                               bool isFilter) {
    if (!std::dynamic_pointer_cast<EditImageRenderView>(layerView))
        return;
    auto panel = ui::make<panels::FilterSettingView>(
        gfx::Rect{0, -kFilterSheetHeight, view()->bounds().width(), kFilterSheetHeight});
    panel->selectTab(isFilter, false);
    auto bottom = m_sheets.open(filterSettingView, panel, kFilterSheetHeight);

    panel->setDelegateView(layerView);
    panel->loadDefaultSetting();
    std::weak_ptr<EditViewController> weak = weakAs<EditViewController>();
    panel->dismissSetting = [weak, bottom](panels::FilterSettingView& sheet, bool confirmed) {
        if (auto self = weak.lock())
            self->dismissFilterSettingView(sheet.sharedAs<panels::FilterSettingView>(), bottom.lock(),
                                           confirmed);
    };
}

void EditViewController::dismissFilterSettingView(const std::shared_ptr<panels::FilterSettingView>& panel,
                                                  const std::shared_ptr<ui::Constraint>& bottom,
                                                  bool confirmed) {
    m_sheets.close(panel, bottom, kFilterSheetHeight);

    // Undo snapshots and everything after them see full pictures only. Cancel puts the snapshot's
    // layers back, which render in full; what it leaves ends its preview here.
    if (!confirmed)
        restoreCurrentRecord();
    for (const auto& layerView : renderViews())
        if (auto* layer = dynamic_cast<EditImageRenderView*>(layerView.get()))
            layer->endFilterPreview();
    if (confirmed)
        record(EditRecordType::filter);
}

} // namespace editor
