#pragma once

#include <ui/ContextMenuInteractionDelegate.h>
#include <ui/IndexPath.h>

#include <memory>
#include <optional>

namespace ui {

// Stands between a collection view's own context-menu interaction and the
// collection view's delegate: finds the item under the press, asks about that
// item only, and raises the menu from its cell.
class ContextMenuCollectionDelegate final : public ContextMenuInteractionDelegate {
public:
    explicit ContextMenuCollectionDelegate(CollectionView& collectionView)
        : m_collectionView(collectionView) {}

    std::shared_ptr<ContextMenuConfiguration> configurationForMenuAtLocation(ContextMenuInteraction&,
                                                                             gfx::Point location) override;
    std::shared_ptr<View> sourceViewForMenu(ContextMenuInteraction&,
                                            const ContextMenuConfiguration&) override;

private:
    // The collection view owns this (through its interaction's delegate).
    CollectionView& m_collectionView;
    std::optional<IndexPath> m_item;
};

} // namespace ui
