/*
 * Opens and closes the opacity, border, shadow and filter sheets of a layer. A show method checks
 * that the layer supports the setting, joins it to a new panel and lets the sheet host slide the
 * panel in; the panel's dismissSetting callback later leads to the matching dismiss method. There
 * the sheet slides out, the layers on the canvas settle their state, and the edit is either
 * recorded as one undo step or dropped by restoring the current record. The callbacks lock the
 * screen's lifetime token before they use this object.
 */
#include <editor/LayerSheets.h>

#include <editor/CanvasLayers.h>
#include <editor/EditDocument.h>
#include <editor/EditImageRenderView.h>
#include <editor/EditOperationView.h>
#include <editor/EditRenderModel.h>
#include <editor/EditRenderView.h>
#include <editor/EditorScreen.h>
#include <editor/EditorViews.h>
#include <editor/Eyedropper.h>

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

// The slots are weak, so a sheet drops out of the result once it is destroyed; one that is still
// sliding out can be included.
std::vector<std::shared_ptr<panels::LayerSettingPanel>> LayerSheets::openSheets() const {
    std::vector<std::shared_ptr<panels::LayerSettingPanel>> open;
    for (const auto* slot : {&borderSettingView, &shadowSettingView, &opacitySettingView, &filterSettingView})
        if (auto panel = slot->lock())
            open.push_back(std::move(panel));
    return open;
}

void LayerSheets::showOpacitySettings(const std::shared_ptr<EditRenderView>& layerView) {
    // The cast of a null pointer is null, so a missing layer is turned away here along with one
    // that has no opacity setting.
    if (!dynamic_cast<panels::OpacitySettingDelegate*>(layerView.get()))
        return;
    auto panel = ui::make<panels::OpacitySettingView>();
    auto bottom = m_host.open(opacitySettingView, panel, kOpacitySheetHeight);
    auto alive = m_uses.screen.lifetime();
    // The constraint is captured weakly and may be gone by the time the sheet is dismissed; the
    // host then gets null and skips the slide. The sheet comes in as an argument, because a panel
    // captured by its own callback would keep itself alive.
    panel->dismissSetting = [alive, this, bottom](panels::OpacitySettingView& sheet, bool confirmed) {
        if (auto keep = alive.lock())
            dismissOpacitySettings(sheet.sharedAs<panels::OpacitySettingView>(), bottom.lock(),
                                   kOpacitySheetHeight, confirmed);
    };

    // The layer is handed over once the sheet has started to slide up.
    std::weak_ptr<panels::OpacitySettingView> weakPanel = panel;
    std::weak_ptr<EditRenderView> weakLayer = layerView;
    // Queued behind the host's own block on the main queue. Both pointers are weak, since the
    // sheet or the layer may disappear before this runs; without the layer the sheet still loads
    // its defaults.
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
    // Slides out by 178 + 30 = 208 points.
    m_host.close(panel, bottom, height + kSheetCloseOvershoot);
    // Every layer is told, not just the one the sheet was opened for.
    for (const auto& layerView : m_uses.views.renderViews()) {
        if (auto* layer = dynamic_cast<panels::OpacitySettingDelegate*>(layerView.get())) {
            if (confirmed)
                layer->opacitySettingConfirmed(panel.get());
            else
                layer->opacitySettingCancelled(panel.get());
        }
        const auto& model = layerView->editRenderModel();
        // On confirm the place on screen is written to the model, which has to happen before the
        // undo step is recorded below. On cancel the view returns to the model's place, or to the
        // identity transform if it has no model.
        if (confirmed) {
            if (model)
                model->transform = layerView->trans();
        } else {
            layerView->setTrans(model ? model->transform : gfx::AffineTransform{});
        }
    }
    // Runs after the loop, when the layers have their final transforms.
    m_uses.views.editOperationView()->updateTransform();

    if (confirmed)
        m_uses.document.record(EditRecordType::opacity);
    else
        m_uses.canvas.restoreCurrentRecord();
}

void LayerSheets::showBorderSetting(const std::shared_ptr<EditRenderView>& layerView) {
    if (!dynamic_cast<panels::BorderSettingDelegate*>(layerView.get()))
        return;
    auto panel = ui::make<panels::BorderSettingView>();
    auto alive = m_uses.screen.lifetime();
    // The callback uses the sheet it is given instead of capturing the panel, which would then own
    // itself through its own callback.
    panel->shouldShowColorPicker = [alive, this](panels::BorderSettingView& sheet) {
        if (auto keep = alive.lock())
            m_uses.eyedropper.startColorPicking(sheet.sharedAs<panels::BorderSettingView>());
    };
    panel->removeColorPicker = [alive, this] {
        if (auto keep = alive.lock())
            m_uses.eyedropper.endColorPicking();
    };
    // The layer is handed over and the defaults are loaded before the sheet opens; the opacity
    // sheet does both only after opening.
    panel->setDelegateView(layerView);
    panel->loadDefaultSetting();

    // A sheet still on screen goes without recording or restoring anything.
    auto bottom = m_host.open(borderSettingView, panel, kBorderSheetHeight);
    // Set after open() because it needs the constraint that open() returns.
    panel->dismissSetting = [alive, this, bottom](panels::BorderSettingView& sheet, bool confirmed) {
        if (auto keep = alive.lock())
            dismissBorderSetting(sheet.sharedAs<panels::BorderSettingView>(), bottom.lock(), confirmed);
    };
}

void LayerSheets::dismissBorderSetting(const std::shared_ptr<panels::BorderSettingView>& panel,
                                       const std::shared_ptr<ui::Constraint>& bottom, bool confirmed) {
    m_host.close(panel, bottom, kBorderSheetHeight + kSheetCloseOvershoot);

    for (const auto& layerView : m_uses.views.renderViews()) {
        if (auto* layer = dynamic_cast<panels::BorderSettingDelegate*>(layerView.get())) {
            if (confirmed)
                layer->borderSettingConfirmed(panel.get());
            else
                layer->borderSettingCancelled(panel.get());
        }
        // The shadow's silhouette includes the outline, so the shadow is settled together with the
        // border. No shadow sheet is involved, and implementations of this delegate must therefore
        // accept a null panel.
        if (auto* layer = dynamic_cast<panels::ShadowSettingDelegate*>(layerView.get())) {
            if (confirmed)
                layer->shadowSettingConfirmed(nullptr);
            else
                layer->shadowSettingCancelled(nullptr);
        }
    }
    m_uses.views.editOperationView()->updateTransform();

    // Comes after the layers have confirmed, so that the step is recorded from their settled
    // state.
    if (confirmed)
        m_uses.document.record(EditRecordType::border);
    else
        m_uses.canvas.restoreCurrentRecord();
}

void LayerSheets::showShadowSetting(const std::shared_ptr<EditRenderView>& layerView) {
    // Layers without a shadow setting, and a null layer, open no sheet.
    if (!dynamic_cast<panels::ShadowSettingDelegate*>(layerView.get()))
        return;
    // At its final size from the start, so that the tab controls lay out before the sheet is inserted.
    auto panel = ui::make<panels::ShadowSettingView>(
        gfx::Rect{0, 0, m_uses.views.rootView()->bounds().width(), kShadowSheetHeight});
    auto alive = m_uses.screen.lifetime();
    // Colour picking ends in two ways: through the panel's removeColorPicker, or through the host,
    // which also ends it whenever a sheet closes.
    panel->shouldShowColorPicker = [alive, this](panels::ShadowSettingView& sheet) {
        if (auto keep = alive.lock())
            m_uses.eyedropper.startColorPicking(sheet.sharedAs<panels::ShadowSettingView>());
    };
    panel->removeColorPicker = [alive, this] {
        if (auto keep = alive.lock())
            m_uses.eyedropper.endColorPicking();
    };
    panel->setDelegateView(layerView);
    panel->loadDefaultSetting();

    // A sheet still on screen goes without recording or restoring anything.
    auto bottom = m_host.open(shadowSettingView, panel, kShadowSheetHeight);
    panel->dismissSetting = [alive, this, bottom](panels::ShadowSettingView& sheet, bool confirmed) {
        if (auto keep = alive.lock())
            dismissShadowSetting(sheet.sharedAs<panels::ShadowSettingView>(), bottom.lock(), confirmed);
    };
}

void LayerSheets::dismissShadowSetting(const std::shared_ptr<panels::ShadowSettingView>& panel,
                                       const std::shared_ptr<ui::Constraint>& bottom, bool confirmed) {
    m_host.close(panel, bottom, kShadowSheetHeight + kSheetCloseOvershoot);

    // Only layers with a shadow setting get the confirm or cancel call, but the transform below is
    // settled for every layer, whatever its type.
    for (const auto& layerView : m_uses.views.renderViews()) {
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
    m_uses.views.editOperationView()->updateTransform();

    if (confirmed)
        m_uses.document.record(EditRecordType::shadow);
    else
        m_uses.canvas.restoreCurrentRecord();
}

void LayerSheets::showFilterSettingView(const std::shared_ptr<EditRenderView>& layerView, bool isFilter) {
    // Filters apply to image layers only; other kinds, and a null layer, open nothing.
    if (!std::dynamic_pointer_cast<EditImageRenderView>(layerView))
        return;
    auto panel = ui::make<panels::FilterSettingView>(
        gfx::Rect{0, -kFilterSheetHeight, m_uses.views.rootView()->bounds().width(), kFilterSheetHeight});
    panel->selectTab(isFilter, false);
    auto bottom = m_host.open(filterSettingView, panel, kFilterSheetHeight);

    panel->setDelegateView(layerView);
    panel->loadDefaultSetting();
    auto alive = m_uses.screen.lifetime();
    panel->dismissSetting = [alive, this, bottom](panels::FilterSettingView& sheet, bool confirmed) {
        if (auto keep = alive.lock())
            dismissFilterSettingView(sheet.sharedAs<panels::FilterSettingView>(), bottom.lock(), confirmed);
    };
}

void LayerSheets::dismissFilterSettingView(const std::shared_ptr<panels::FilterSettingView>& panel,
                                           const std::shared_ptr<ui::Constraint>& bottom, bool confirmed) {
    // Slides by 240 alone, without the overshoot, which takes the sheet back to where open() had
    // it waiting.
    m_host.close(panel, bottom, kFilterSheetHeight);

    // Undo snapshots and everything after them see full pictures only. Cancel puts the snapshot's
    // layers back, which render in full; what it leaves ends its preview here.
    if (!confirmed)
        m_uses.canvas.restoreCurrentRecord();
    // The views are fetched after a possible restore, so the loop works on the layers that are on
    // the canvas now and not on replaced ones.
    for (const auto& layerView : m_uses.views.renderViews())
        if (auto* layer = dynamic_cast<EditImageRenderView*>(layerView.get()))
            layer->endFilterPreview();
    // Recorded only after the loop above, once no layer is in preview any more; on cancel nothing
    // is recorded.
    if (confirmed)
        m_uses.document.record(EditRecordType::filter);
}

} // namespace editor
