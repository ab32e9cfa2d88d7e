/*
 * Answers a context-menu interaction on behalf of a collection view, remembering the item it
 * offered a menu for so that the later question about the source view leads to that item's cell.
 */
#include "ContextMenuCollectionDelegate.h"

#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/CollectionViewDelegate.h>
#include <ui/ContextMenuConfiguration.h>

namespace ui {

std::shared_ptr<ContextMenuConfiguration>
ContextMenuCollectionDelegate::configurationForMenuAtLocation(ContextMenuInteraction&, gfx::Point location) {
    // Cleared first, so that a refused press does not leave the previous item behind.
    m_item.reset();
    auto delegate = m_collectionView.delegate().lock();
    if (!delegate)
        return nullptr;
    // Only an item that is shown can be pressed.
    auto item = m_collectionView.indexPathForItem(location);
    if (!item || !m_collectionView.cellForItem(*item))
        return nullptr;
    auto configuration = delegate->contextMenuConfigurationForItem(m_collectionView, *item, location);
    if (configuration)
        m_item = item;
    return configuration;
}

std::shared_ptr<View> ContextMenuCollectionDelegate::sourceViewForMenu(ContextMenuInteraction&,
                                                                       const ContextMenuConfiguration&) {
    // Looked up afresh, as the cell may be gone by now; ContextMenuInteraction then falls back to
    // its own view.
    auto* cell = m_item ? m_collectionView.cellForItem(*m_item) : nullptr;
    return cell ? cell->sharedAs<View>() : nullptr;
}

} // namespace ui
