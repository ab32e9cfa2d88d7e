#pragma once

#include <ui/Forward.h>

#include <gfx/Point.h>

#include <memory>

namespace ui {

// Decides what a ContextMenuInteraction shows, and hears when its menu comes
// and goes. Held weakly.
class ContextMenuInteractionDelegate {
public:
    virtual ~ContextMenuInteractionDelegate() = default;

    // Asked when a long press on the interaction's view is about to be
    // recognised, with the press location in that view's space. Null: no
    // menu, and the press is left to the view and its other recognisers.
    virtual std::shared_ptr<ContextMenuConfiguration>
    configurationForMenuAtLocation(ContextMenuInteraction& interaction, gfx::Point location) = 0;
    // The view the menu rises from: its place on screen places the preview,
    // and its picture is the preview when the configuration gives none.
    // Null: the interaction's view.
    virtual std::shared_ptr<View> sourceViewForMenu(ContextMenuInteraction&,
                                                    const ContextMenuConfiguration&) {
        return nullptr;
    }
    // Just before the menu is presented.
    virtual void willDisplayMenu(ContextMenuInteraction&, const ContextMenuConfiguration&) {}
    // When the menu starts to close, however it closes.
    virtual void willEndMenu(ContextMenuInteraction&, const ContextMenuConfiguration&) {}
};

} // namespace ui
