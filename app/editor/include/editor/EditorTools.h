#pragma once

#include <memory>
#include <vector>

namespace panels {
class LayerSettingPanel;
}

namespace editor {

class EditRenderView;

// The editor's tools that open a panel or a sheet or add a layer, as the bars and buttons start them.
// Main thread.
class EditorTools {
public:
    virtual ~EditorTools() = default;

    // The main bar's tools.
    virtual void showCanvasSettings() = 0;
    virtual void showBackgroundSettings() = 0;
    virtual void addText() = 0;
    virtual void addSticker() = 0;
    virtual void addPhoto() = 0;

    // The selected layer's tools.
    virtual void duplicateLayer(const std::shared_ptr<EditRenderView>& view) = 0;
    virtual void showOpacitySettings(const std::shared_ptr<EditRenderView>& view) = 0;
    virtual void showBorderSetting(const std::shared_ptr<EditRenderView>& view) = 0;
    virtual void showShadowSetting(const std::shared_ptr<EditRenderView>& view) = 0;
    virtual void showFilterSettingView(const std::shared_ptr<EditRenderView>& view, bool isFilter) = 0;
    // The layer sheets open now.
    virtual std::vector<std::shared_ptr<panels::LayerSettingPanel>> openLayerSheets() const = 0;
};

} // namespace editor
