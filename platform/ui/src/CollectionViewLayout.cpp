/*
 * Supplies the defaults a concrete layout builds on: the queries report no elements until
 * overridden, and invalidation is passed on to the collection view. It also keeps the factories
 * for decoration views by kind.
 */
#include <ui/CollectionReusableView.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewLayout.h>

namespace ui {

std::vector<CollectionViewLayout::Attributes>
CollectionViewLayout::layoutAttributesForElements(const gfx::Rect&) const {
    return {};
}

std::vector<CollectionViewLayout::Attributes>
CollectionViewLayout::layoutAttributesForElements(int, const gfx::Rect&) const {
    return {};
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewLayout::layoutAttributesForItem(const IndexPath&) const {
    return std::nullopt;
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewLayout::layoutAttributesForSupplementaryView(std::string_view, const IndexPath&) const {
    return std::nullopt;
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewLayout::layoutAttributesForDecorationView(std::string_view, const IndexPath&) const {
    return std::nullopt;
}

// Without a collection view there is nobody to tell, so properties can be changed before the
// layout is attached.
void CollectionViewLayout::invalidateLayout() {
    if (m_collectionView)
        m_collectionView->layoutDidInvalidate();
}

// Registering a kind again replaces its earlier factory.
void CollectionViewLayout::registerDecorationView(std::string kind, DecorationFactory factory) {
    m_decorations[std::move(kind)] = std::move(factory);
}

// Each call runs the factory anew. An unknown kind or an empty factory gives null, which the
// caller has to expect.
std::shared_ptr<CollectionReusableView>
CollectionViewLayout::makeDecorationView(std::string_view kind) const {
    auto found = m_decorations.find(kind);
    return found != m_decorations.end() && found->second ? found->second() : nullptr;
}

} // namespace ui
