#include <editor/CanvasAspectPanel.h>

#include <editor/AspectSettingsView.h>
#include <editor/EditCanvas.h>
#include <editor/EditSortView.h>
#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>
#include <editor/LayerActions.h>
#include <editor/LayerOrder.h>

#include <foundation/AspectOptionsView.h>
#include <foundation/CanvasSetting.h>
#include <foundation/ColorUtilities.h>

#include <core/DispatchQueue.h>
#include <ui/Constraint.h>

namespace editor {

namespace {

// The panel's height; closed, it waits this far below the bottom area.
constexpr double kAspectPanelHeight = 154;
constexpr double kPanelSlideDuration = 0.25;

} // namespace

void CanvasAspectPanel::showCanvasSettings() {
    auto& editor = m_editor;
    if (const auto& sortView = editor.layerOrder().sortView)
        sortView->collapseMenu();
    editor.enterPanelMode();
    editor.modelReplaceButtonView->setHidden(true);

    auto panel = makeAspectSettingsView(kAspectPanelHeight);
    const auto& root = editor.view();
    root->insertSubview(panel, *editor.adBannerView, false);
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto bottom =
        panel->bottomAnchor().constraintEqualTo(editor.bottomView->bottomAnchor(), kAspectPanelHeight);
    ui::Constraint::activate({panel->leftAnchor().constraintEqualTo(root->leftAnchor()),
                              panel->rightAnchor().constraintEqualTo(root->rightAnchor()),
                              panel->heightAnchor().constraintEqualToConstant(kAspectPanelHeight), bottom});
    canvasSettingsBottom = bottom;
    root->layoutIfNeeded();

    std::weak_ptr<EditViewController> weak = editor.weakAs<EditViewController>();
    core::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        auto constraint = self ? self->aspectPanel().canvasSettingsBottom.lock() : nullptr;
        if (!constraint)
            return;
        constraint->setConstant(0);
        ui::View::animate(kPanelSlideDuration, [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->view()->layoutIfNeeded();
            ui::View::performWithoutAnimation([&] {
                self->bottomInsertView->setBackgroundColor(foundation::ColorUtilities::background5());
            });
        });
    });
}

std::shared_ptr<AspectSettingsView> CanvasAspectPanel::makeAspectSettingsView(double height) {
    auto panel = ui::make<AspectSettingsView>();
    const auto& resize = m_editor.editModel().resize;
    panel->originalAspect = resize.originalAspect;
    panel->defaultSetting = resize.aspectSetting;
    if (auto strip = panel->aspectOptionsView.lock()) {
        strip->setOriginalAspect(resize.originalAspect);
        strip->updateOriginalAspect();
        strip->setDefaultSetting(resize.aspectSetting);
        strip->updateSelection();
    }
    const auto screen = m_editor.view()->bounds();
    panel->setFrame({0, screen.height(), screen.width(), height});

    std::weak_ptr<EditViewController> weak = m_editor.weakAs<EditViewController>();
    std::weak_ptr<AspectSettingsView> weakPanel = panel;
    panel->aspectChanged = [weak, weakPanel](const foundation::CanvasSetting& option) {
        auto self = weak.lock();
        return self ? self->aspectPanel().aspectChanged(option, weakPanel) : true;
    };
    panel->confirm = [weak, weakPanel](const std::optional<foundation::CanvasSetting>& option) {
        auto self = weak.lock();
        if (!self)
            return;
        if (option)
            self->editModel().resize.aspectSetting = *option;
        self->record(EditRecordType::changeAspect);
        if (auto panel = weakPanel.lock())
            self->aspectPanel().hideCanvasSettings(panel);
    };
    panel->cancel = [weak, weakPanel] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto panel = weakPanel.lock())
            self->aspectPanel().hideCanvasSettings(panel);
        ui::View::performWithoutAnimation([&] {
            self->aspectPanel().restoreCanvasAspect();
            // The previews rescaled the layers: they come back as the current step holds them.
            self->canvas().restoreCurrentRecord();
        });
    };
    return panel;
}

bool CanvasAspectPanel::aspectChanged(const foundation::CanvasSetting& option,
                                      const std::weak_ptr<AspectSettingsView>& panel) {
    using foundation::CanvasSettingType;
    switch (option.type) {
    case CanvasSettingType::value:
        m_editor.canvas().updateCanvasAspect(true, option.layoutAspect);
        return true;
    case CanvasSettingType::original:
        m_editor.canvas().updateCanvasAspect(true, m_editor.editModel().resize.originalAspect);
        return true;
    case CanvasSettingType::free:
        return true;
    case CanvasSettingType::custom: {
        auto& route = EditorRoutes::shared().customRatioDialog;
        if (!route)
            return EditorRoutes::reportEmpty("custom-ratio dialog");
        std::weak_ptr<EditViewController> weak = m_editor.weakAs<EditViewController>();
        route(m_editor.sharedAs<EditViewController>(), [weak, panel](double ratio, bool cancelled) {
            auto self = weak.lock();
            if (!self || cancelled)
                return;
            if (auto shown = panel.lock())
                shown->setCustomAspect(ratio);
            self->canvas().updateCanvasAspect(true, ratio);
        });
        // Selected only once a ratio comes back.
        return false;
    }
    }
    return true;
}

void CanvasAspectPanel::restoreCanvasAspect() {
    m_editor.canvas().updateCanvasAspect(false, m_editor.editModel().resize.aspect());
}

void CanvasAspectPanel::hideCanvasSettings(const std::shared_ptr<AspectSettingsView>& panel) {
    auto& editor = m_editor;
    editor.exitPanelMode();
    editor.modelReplaceButtonView->setHidden(false);
    if (auto constraint = canvasSettingsBottom.lock())
        constraint->setConstant(kAspectPanelHeight);
    std::weak_ptr<EditViewController> weak = editor.weakAs<EditViewController>();
    std::weak_ptr<AspectSettingsView> weakPanel = panel;
    ui::View::animate(
        kPanelSlideDuration, 0, {ui::View::AnimationCurve::EaseOut},
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->view()->layoutIfNeeded();
            ui::View::performWithoutAnimation([&] {
                self->bottomInsertView->setBackgroundColor(foundation::ColorUtilities::background3());
            });
        },
        [weakPanel](bool) {
            if (auto panel = weakPanel.lock())
                panel->removeFromSuperview();
        });
    editor.layerActions().panelDidClose();
}

} // namespace editor
