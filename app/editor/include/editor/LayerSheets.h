#pragma once

#include <editor/LayerSheetHost.h>

#include <memory>
#include <vector>

namespace panels {
class BorderSettingView;
class FilterSettingView;
class LayerSettingPanel;
class OpacitySettingView;
class ShadowSettingView;
} // namespace panels
namespace ui {
class Constraint;
}

namespace editor {

class EditRenderView;
class CanvasLayers;
class EditDocument;
class EditorScreen;
class EditorViews;
class Eyedropper;

// The editor's four layer sheets (opacity, outline, shadow, filter and adjust), opened from the layer bar
// for an image layer and closed by their own buttons with one undo step (confirm) or the current step back
// on the canvas (cancel). Nothing opens for a text layer or none; text layers hide while a sheet is open.
// Main thread.
class LayerSheets {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditDocument& document;
        EditorViews& views;
        EditorScreen& screen;
        CanvasLayers& canvas;
        Eyedropper& eyedropper;
    };
    explicit LayerSheets(Uses uses) : m_uses(uses), m_host({uses.views, uses.screen, uses.eyedropper}) {}

    // The opacity sheet: the slider changes the layer live. An earlier opacity sheet goes first.
    void showOpacitySettings(const std::shared_ptr<EditRenderView>& view);
    // The outline sheet: it shows the layer's outline without changing it, then every choice changes the
    // layer live. A sheet still open is replaced without recording or restoring.
    void showBorderSetting(const std::shared_ptr<EditRenderView>& view);
    // The shadow sheet: a layer without a shadow gets the default black one at once. An earlier sheet goes
    // first.
    void showShadowSetting(const std::shared_ptr<EditRenderView>& view);
    // The filter and adjust sheet, on the filter tab or the adjust tab: every change shows on the layer at
    // once, rendered at the layer's size on screen.
    void showFilterSettingView(const std::shared_ptr<EditRenderView>& view, bool isFilter);

    // Close the outline or shadow sheet (bottom constraint `bottom`): one `border` or `shadow` step when
    // confirmed, the current step back on the canvas when not. Layers moved meanwhile keep their place on a
    // confirmed shadow sheet.
    void dismissBorderSetting(const std::shared_ptr<panels::BorderSettingView>& panel,
                              const std::shared_ptr<ui::Constraint>& bottom, bool confirmed);
    void dismissShadowSetting(const std::shared_ptr<panels::ShadowSettingView>& panel,
                              const std::shared_ptr<ui::Constraint>& bottom, bool confirmed);
    // Closes the filter sheet: when confirmed, every previewed layer renders its full picture, then one
    // `filter` step; else the current step back on the canvas.
    void dismissFilterSettingView(const std::shared_ptr<panels::FilterSettingView>& panel,
                                  const std::shared_ptr<ui::Constraint>& bottom, bool confirmed);
    // Closes the opacity sheet (`height` tall): one `opacity` step when confirmed, the current step back on
    // the canvas when not.
    void dismissOpacitySettings(const std::shared_ptr<panels::OpacitySettingView>& panel,
                                const std::shared_ptr<ui::Constraint>& bottom, double height, bool confirmed);

    // The sheets open now.
    std::vector<std::shared_ptr<panels::LayerSettingPanel>> openSheets() const;
    // The open sheets.
    std::weak_ptr<panels::LayerSettingPanel> borderSettingView;
    std::weak_ptr<panels::LayerSettingPanel> shadowSettingView;
    std::weak_ptr<panels::LayerSettingPanel> opacitySettingView;
    std::weak_ptr<panels::LayerSettingPanel> filterSettingView;

private:
    Uses m_uses;
    LayerSheetHost m_host;
};

} // namespace editor
