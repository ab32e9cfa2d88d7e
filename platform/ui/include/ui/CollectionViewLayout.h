#pragma once

#include <ui/CollectionViewLayoutAttributes.h>
#include <ui/Forward.h>
#include <ui/Object.h>

#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Decides where a collection view's cells, supplementary views and
// decoration views go. Subclass it for a custom layout: prepare() computes
// (it runs before the first layout, after invalidateLayout() and when the
// collection view's size changes), the rest answers from what it computed.
//
// A section may scroll on its own across the list's direction (a row that
// scrolls sideways inside a vertical list): orthogonalSection() then gives
// the band the section occupies in the list and the size of its own
// content; the section's element frames are given in the band's content
// coordinates (the band's top-left corner is their origin) and move with
// the band's own scrolling.
class CollectionViewLayout : public Object {
public:
    using Attributes = CollectionViewLayoutAttributes;

    // The collection view using this layout (null before it is set on one).
    CollectionView* collectionView() const { return m_collectionView; }

    virtual void prepare() {}
    virtual gfx::Size collectionViewContentSize() const { return {}; }
    // Elements whose frames meet `rect` (content coordinates). Elements of
    // an orthogonally scrolling section are not listed here.
    virtual std::vector<Attributes> layoutAttributesForElements(const gfx::Rect& rect) const;
    virtual std::optional<Attributes> layoutAttributesForItem(const IndexPath& indexPath) const;
    virtual std::optional<Attributes> layoutAttributesForSupplementaryView(std::string_view kind,
                                                                           const IndexPath& indexPath) const;
    virtual std::optional<Attributes> layoutAttributesForDecorationView(std::string_view kind,
                                                                        const IndexPath& indexPath) const;

    // Sections that scroll on their own.
    enum class OrthogonalScrollingBehavior { None, Continuous, Paging };
    struct OrthogonalSection {
        gfx::Rect frame;       // the band, in the list's content coordinates
        gfx::Size contentSize; // of the band's own content
        OrthogonalScrollingBehavior behavior{OrthogonalScrollingBehavior::Continuous};
    };
    virtual std::optional<OrthogonalSection> orthogonalSection(int /*section*/) const { return std::nullopt; }
    // Elements of an orthogonal section meeting `rect` (band content coordinates).
    virtual std::vector<Attributes> layoutAttributesForElements(int section, const gfx::Rect& rect) const;
    // The band of an orthogonal section has scrolled to `contentOffset`.
    virtual void orthogonalSectionDidScroll(int /*section*/, gfx::Point /*contentOffset*/) {}

    // Asks for prepare() before the next layout pass of the collection view.
    void invalidateLayout();

    // Decoration views are made by the layout's registrations, by kind.
    using DecorationFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    void registerDecorationView(std::string kind, DecorationFactory factory);
    template <class T> void registerDecorationClass(std::string kind) {
        registerDecorationView(std::move(kind), [] { return make<T>(); });
    }
    std::shared_ptr<CollectionReusableView> makeDecorationView(std::string_view kind) const;

private:
    friend class CollectionView;
    CollectionView* m_collectionView{nullptr};
    std::map<std::string, DecorationFactory, std::less<>> m_decorations;
};

} // namespace ui
