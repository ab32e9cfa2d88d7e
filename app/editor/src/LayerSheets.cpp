#include <editor/LayerSheets.h>

#include <editor/ColorPicking.h>
#include <editor/EditCanvas.h>
#include <editor/EditImageRenderView.h>
#include <editor/EditOperationView.h>
#include <editor/EditRenderModel.h>
#include <editor/EditRenderView.h>
#include <editor/EditViewController.h>

#include <panels/BorderSettingDelegate.h>
#include <panels/BorderSettingView.h>
#include <panels/FilterSettingView.h>
#include <panels/OpacitySettingDelegate.h>
#include <panels/OpacitySettingView.h>
#include <panels/ShadowSettingDelegate.h>
#include <panels/ShadowSettingView.h>

#include <core/DispatchQueue.h>
#include <ui/Constraint.h>

namespace editor {

namespace {

constexpr double kOpacitySheetHeight = 178;
constexpr double kBorderSheetHeight = 178;
constexpr double kShadowSheetHeight = 178;
// The filter sheet's height, which is also how far below its place it waits and slides back.
constexpr double kFilterSheetHeight = 240;
// Closing slides a sheet this much further than its height, well out of sight.
constexpr double kSheetCloseOvershoot = 30;

} // namespace

void LayerSheets::showOpacitySettings(const std::shared_ptr<EditRenderView>& layerView) {
    if (!dynamic_cast<panels::OpacitySettingDelegate*>(layerView.get()))
        return;
    auto panel = ui::make<panels::OpacitySettingView>();
    auto bottom = m_host.open(opacitySettingView, panel, kOpacitySheetHeight);
    std::weak_ptr<EditViewController> weak = m_editor.weakAs<EditViewController>();
    panel->dismissSetting = [weak, bottom](panels::OpacitySettingView& sheet, bool confirmed) {
        if (auto self = weak.lock())
            self->layerSheets().dismissOpacitySettings(sheet.sharedAs<panels::OpacitySettingView>(),
                                                       bottom.lock(), kOpacitySheetHeight, confirmed);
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

void LayerSheets::dismissOpacitySettings(const std::shared_ptr<panels::OpacitySettingView>& panel,
                                         const std::shared_ptr<ui::Constraint>& bottom, double height,
                                         bool confirmed) {
    m_host.close(panel, bottom, height + kSheetCloseOvershoot);
    for (const auto& layerView : m_editor.renderViews()) {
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
    m_editor.editOperationView->updateTransform();

    if (confirmed)
        m_editor.record(EditRecordType::opacity);
    else
        m_editor.canvas().restoreCurrentRecord();
}

void LayerSheets::showBorderSetting(const std::shared_ptr<EditRenderView>& layerView) {
    if (!dynamic_cast<panels::BorderSettingDelegate*>(layerView.get()))
        return;
    auto panel = ui::make<panels::BorderSettingView>();
    std::weak_ptr<EditViewController> weak = m_editor.weakAs<EditViewController>();
    panel->shouldShowColorPicker = [weak](panels::BorderSettingView& sheet) {
        if (auto self = weak.lock())
            self->colorPicking().startColorPicking(sheet.sharedAs<panels::BorderSettingView>());
    };
    panel->removeColorPicker = [weak] {
        if (auto self = weak.lock())
            self->colorPicking().endColorPicking();
    };
    panel->setDelegateView(layerView);
    panel->loadDefaultSetting();

    // A sheet still on screen goes without recording or restoring anything.
    auto bottom = m_host.open(borderSettingView, panel, kBorderSheetHeight);
    panel->dismissSetting = [weak, bottom](panels::BorderSettingView& sheet, bool confirmed) {
        if (auto self = weak.lock())
            self->layerSheets().dismissBorderSetting(sheet.sharedAs<panels::BorderSettingView>(),
                                                     bottom.lock(), confirmed);
    };
}

void LayerSheets::dismissBorderSetting(const std::shared_ptr<panels::BorderSettingView>& panel,
                                       const std::shared_ptr<ui::Constraint>& bottom, bool confirmed) {
    m_host.close(panel, bottom, kBorderSheetHeight + kSheetCloseOvershoot);

    for (const auto& layerView : m_editor.renderViews()) {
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
    m_editor.editOperationView->updateTransform();

    if (confirmed)
        m_editor.record(EditRecordType::border);
    else
        m_editor.canvas().restoreCurrentRecord();
}

void LayerSheets::showShadowSetting(const std::shared_ptr<EditRenderView>& layerView) {
    if (!dynamic_cast<panels::ShadowSettingDelegate*>(layerView.get()))
        return;
    // At its final size from the start, so that the tab controls lay out before the sheet is inserted.
    auto panel = ui::make<panels::ShadowSettingView>(
        gfx::Rect{0, 0, m_editor.view()->bounds().width(), kShadowSheetHeight});
    std::weak_ptr<EditViewController> weak = m_editor.weakAs<EditViewController>();
    panel->shouldShowColorPicker = [weak](panels::ShadowSettingView& sheet) {
        if (auto self = weak.lock())
            self->colorPicking().startColorPicking(sheet.sharedAs<panels::ShadowSettingView>());
    };
    panel->removeColorPicker = [weak] {
        if (auto self = weak.lock())
            self->colorPicking().endColorPicking();
    };
    panel->setDelegateView(layerView);
    panel->loadDefaultSetting();

    // A sheet still on screen goes without recording or restoring anything.
    auto bottom = m_host.open(shadowSettingView, panel, kShadowSheetHeight);
    panel->dismissSetting = [weak, bottom](panels::ShadowSettingView& sheet, bool confirmed) {
        if (auto self = weak.lock())
            self->layerSheets().dismissShadowSetting(sheet.sharedAs<panels::ShadowSettingView>(),
                                                     bottom.lock(), confirmed);
    };
}

void LayerSheets::dismissShadowSetting(const std::shared_ptr<panels::ShadowSettingView>& panel,
                                       const std::shared_ptr<ui::Constraint>& bottom, bool confirmed) {
    m_host.close(panel, bottom, kShadowSheetHeight + kSheetCloseOvershoot);

    for (const auto& layerView : m_editor.renderViews()) {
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
    m_editor.editOperationView->updateTransform();

    if (confirmed)
        m_editor.record(EditRecordType::shadow);
    else
        m_editor.canvas().restoreCurrentRecord();
}

void LayerSheets::showFilterSettingView(const std::shared_ptr<EditRenderView>& layerView, bool isFilter) {
    if (!std::dynamic_pointer_cast<EditImageRenderView>(layerView))
        return;
    auto panel = ui::make<panels::FilterSettingView>(
        gfx::Rect{0, -kFilterSheetHeight, m_editor.view()->bounds().width(), kFilterSheetHeight});
    panel->selectTab(isFilter, false);
    auto bottom = m_host.open(filterSettingView, panel, kFilterSheetHeight);

    panel->setDelegateView(layerView);
    panel->loadDefaultSetting();
    std::weak_ptr<EditViewController> weak = m_editor.weakAs<EditViewController>();
    panel->dismissSetting = [weak, bottom](panels::FilterSettingView& sheet, bool confirmed) {
        if (auto self = weak.lock())
            self->layerSheets().dismissFilterSettingView(sheet.sharedAs<panels::FilterSettingView>(),
                                                         bottom.lock(), confirmed);
    };
}

void LayerSheets::dismissFilterSettingView(const std::shared_ptr<panels::FilterSettingView>& panel,
                                           const std::shared_ptr<ui::Constraint>& bottom, bool confirmed) {
    m_host.close(panel, bottom, kFilterSheetHeight);

    // Undo snapshots and everything after them see full pictures only. Cancel puts the snapshot's
    // layers back, which render in full; what it leaves ends its preview here.
    if (!confirmed)
        m_editor.canvas().restoreCurrentRecord();
    for (const auto& layerView : m_editor.renderViews())
        if (auto* layer = dynamic_cast<EditImageRenderView*>(layerView.get()))
            layer->endFilterPreview();
    if (confirmed)
        m_editor.record(EditRecordType::filter);
}

} // namespace editor
