#pragma once

#include <ui/Forward.h>

#include <gfx/Forward.h>

#include <memory>
#include <string_view>

namespace ui {

// What a layer asks of the object it works for (a view's layer asks its view).
// Held weakly; every method has a default.
class LayerDelegate {
public:
    virtual ~LayerDelegate() = default;

    // Draws the layer's custom content into `context` (the layer's bounds
    // space, the backing image's scale). Returns false when it drew nothing, so
    // the layer keeps no backing image.
    virtual bool drawLayer(Layer&, gfx::Context&) { return false; }

    // The animation to run when `keyPath` changes, or null for none. The layer
    // fills in a missing from/to value with the old presentation value and the
    // new model value and adds it under the key path.
    virtual std::shared_ptr<Animation> actionForLayer(Layer&, std::string_view /*keyPath*/) {
        return nullptr;
    }

    // Sent to the delegate of a tree's root layer when anything in the tree
    // changes how it looks, so the owner can schedule a new frame.
    virtual void layerTreeDidChange(Layer&) {}
};

} // namespace ui
