/*
 * Slides the aspect panel in over the editor, previews each option on the canvas and then commits
 * or drops it. The panel's callbacks lead here: a choice changes only the canvas, confirm writes
 * the option to the document, and cancel reads the document's aspect back. Opening and closing
 * share one bottom constraint, held weakly, whose constant moves between 154 and 0.
 */
#include <editor/CanvasAspectPanel.h>

#include <editor/AspectSettingsView.h>
#include <editor/CanvasLayers.h>
#include <editor/EditDocument.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScreen.h>
#include <editor/EditorViews.h>
#include <editor/LayerList.h>
#include <editor/LayerSelection.h>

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
    m_uses.layerList.collapseLayerList();
    m_uses.screen.enterPanelMode();
    m_uses.views.modelReplaceButtonView()->setHidden(true);

    auto panel = makeAspectSettingsView(kAspectPanelHeight);
    const auto& root = m_uses.views.rootView();
    // Placed below the ad banner view, so the banner covers the panel where they overlap.
    root->insertSubview(panel, *m_uses.views.adBannerView(), false);
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto bottom = panel->bottomAnchor().constraintEqualTo(m_uses.views.bottomView()->bottomAnchor(),
                                                          kAspectPanelHeight);
    ui::Constraint::activate({panel->leftAnchor().constraintEqualTo(root->leftAnchor()),
                              panel->rightAnchor().constraintEqualTo(root->rightAnchor()),
                              panel->heightAnchor().constraintEqualToConstant(kAspectPanelHeight), bottom});
    canvasSettingsBottom = bottom;
    // Lays the panel out in its closed place now, which gives the slide a position to start from.
    root->layoutIfNeeded();

    auto alive = m_uses.screen.lifetime();
    // The opening waits for a later turn of the main queue. By then the screen or the constraint
    // may be gone, and nothing is moved.
    core::DispatchQueue::main().async([alive, this] {
        auto keep = alive.lock();
        auto constraint = keep ? canvasSettingsBottom.lock() : nullptr;
        if (!constraint)
            return;
        constraint->setConstant(0);
        ui::View::animate(kPanelSlideDuration, [alive, this] {
            auto keep = alive.lock();
            if (!keep)
                return;
            // The new constant takes effect in this layout pass; being inside the animation block,
            // it is what makes the panel slide.
            m_uses.views.rootView()->layoutIfNeeded();
            ui::View::performWithoutAnimation([&] {
                m_uses.views.bottomInsertView()->setBackgroundColor(
                    foundation::ColorUtilities::background5());
            });
        });
    });
}

std::shared_ptr<AspectSettingsView> CanvasAspectPanel::makeAspectSettingsView(double height) {
    auto panel = ui::make<AspectSettingsView>();
    const auto& resize = m_uses.document.model().resize;
    panel->originalAspect = resize.originalAspect;
    panel->defaultSetting = resize.aspectSetting;
    // The strip gets the original aspect before the default setting, and its selection is
    // refreshed last, from both.
    if (auto strip = panel->aspectOptionsView.lock()) {
        strip->setOriginalAspect(resize.originalAspect);
        strip->updateOriginalAspect();
        strip->setDefaultSetting(resize.aspectSetting);
        strip->updateSelection();
    }
    const auto screen = m_uses.views.rootView()->bounds();
    panel->setFrame({0, screen.height(), screen.width(), height});

    auto alive = m_uses.screen.lifetime();
    std::weak_ptr<AspectSettingsView> weakPanel = panel;
    panel->aspectChanged = [alive, this, weakPanel](const foundation::CanvasSetting& option) {
        auto keep = alive.lock();
        return keep ? aspectChanged(option, weakPanel) : true;
    };
    panel->confirm = [alive, this, weakPanel](const std::optional<foundation::CanvasSetting>& option) {
        auto keep = alive.lock();
        if (!keep)
            return;
        // The option may be empty when nothing is selected in the strip; it is passed on as it is.
        m_uses.document.commitAspect(option);
        if (auto panel = weakPanel.lock())
            hideCanvasSettings(panel);
    };
    panel->cancel = [alive, this, weakPanel] {
        auto keep = alive.lock();
        if (!keep)
            return;
        if (auto panel = weakPanel.lock())
            hideCanvasSettings(panel);
        // The canvas returns at once while the panel slides away. The aspect is restored before
        // the layers, since changing it rescales them.
        ui::View::performWithoutAnimation([&] {
            restoreCanvasAspect();
            // The previews rescaled the layers: they come back as the current step holds them.
            m_uses.canvas.restoreCurrentRecord();
        });
    };
    return panel;
}

// Previews one option and answers whether the strip may select it right away. The document is not
// changed here, so cancel can still return to its aspect.
bool CanvasAspectPanel::aspectChanged(const foundation::CanvasSetting& option,
                                      const std::weak_ptr<AspectSettingsView>& panel) {
    using foundation::CanvasSettingType;
    switch (option.type) {
    case CanvasSettingType::value:
        m_uses.canvas.updateCanvasAspect(true, option.layoutAspect);
        return true;
    case CanvasSettingType::original:
        m_uses.canvas.updateCanvasAspect(true, m_uses.document.model().resize.originalAspect);
        return true;
    // Selectable, but it brings no ratio, so the canvas keeps the aspect it has.
    case CanvasSettingType::free:
        return true;
    case CanvasSettingType::custom: {
        auto& route = EditorRoutes::shared().customRatioDialog;
        if (!route)
            return EditorRoutes::reportEmpty("custom-ratio dialog");
        auto alive = m_uses.screen.lifetime();
        // Runs when the dialog closes. A cancelled dialog changes neither the strip nor the
        // canvas; a ratio such as 1.5 goes to setCustomAspect, which makes the delayed selection,
        // and then to the canvas.
        route(m_uses.screen.presenter(), [alive, this, panel](double ratio, bool cancelled) {
            auto keep = alive.lock();
            if (!keep || cancelled)
                return;
            if (auto shown = panel.lock())
                shown->setCustomAspect(ratio);
            m_uses.canvas.updateCanvasAspect(true, ratio);
        });
        // Selected only once a ratio comes back.
        return false;
    }
    }
    return true;
}

// Before a commit the document still holds the aspect from before the previews.
void CanvasAspectPanel::restoreCanvasAspect() {
    m_uses.canvas.updateCanvasAspect(false, m_uses.document.model().resize.aspect());
}

// Used by confirm and cancel alike. The constant goes back to 154 first, and the layout pass
// inside the animation turns that into the slide down; the panel is removed when it ends.
void CanvasAspectPanel::hideCanvasSettings(const std::shared_ptr<AspectSettingsView>& panel) {
    m_uses.screen.exitPanelMode();
    m_uses.views.modelReplaceButtonView()->setHidden(false);
    if (auto constraint = canvasSettingsBottom.lock())
        constraint->setConstant(kAspectPanelHeight);
    auto alive = m_uses.screen.lifetime();
    std::weak_ptr<AspectSettingsView> weakPanel = panel;
    ui::View::animate(
        kPanelSlideDuration, 0, {ui::View::AnimationCurve::EaseOut},
        [alive, this] {
            auto keep = alive.lock();
            if (!keep)
                return;
            m_uses.views.rootView()->layoutIfNeeded();
            ui::View::performWithoutAnimation([&] {
                m_uses.views.bottomInsertView()->setBackgroundColor(
                    foundation::ColorUtilities::background3());
            });
        },
        [weakPanel](bool) {
            if (auto panel = weakPanel.lock())
                panel->removeFromSuperview();
        });
    m_uses.selection.panelDidClose();
}

} // namespace editor
