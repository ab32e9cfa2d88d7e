#pragma once

#include <ui/Forward.h>

#include <memory>

namespace panels {

// What the editor asks of an open layer panel (outline, shadow, opacity, filter) when another layer
// gets selected. The editor holds open panels weakly. Main thread.
class LayerSettingPanel {
public:
    virtual ~LayerSettingPanel() = default;

    // Makes `layerView` the layer the panel works on, held weakly, when the view adopts the panel's
    // delegate protocol; answers whether it did.
    virtual bool setDelegateView(const std::shared_ptr<ui::View>& layerView) = 0;
    // Shows the settings of the panel's current layer.
    virtual void loadDefaultSetting() = 0;
};

} // namespace panels
