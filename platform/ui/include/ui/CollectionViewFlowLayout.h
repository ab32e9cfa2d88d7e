#pragma once

#include <ui/CollectionViewLayout.h>

#include <gfx/EdgeInsets.h>
#include <gfx/Size.h>

#include <vector>

namespace ui {

// Items flow in lines across the scrolling direction, section after section:
// scrolling vertically, items go left to right in rows that stack
// downwards; scrolling horizontally, top to bottom in columns placed
// rightwards. Each section has an optional header before it and footer after
// it (as long as the list is wide, their reference size giving the other
// extent), its insets, and spacing between lines and between items of a
// line. Items of a line keep the minimum spacing from the line's start and
// are centred across the line. Sizes come from the delegate when it is a
// CollectionViewDelegateFlowLayout that answers, else from the properties.
class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    enum class ScrollDirection { Vertical, Horizontal };

    ScrollDirection scrollDirection() const { return m_scrollDirection; }
    void setScrollDirection(ScrollDirection direction);
    gfx::Size itemSize() const { return m_itemSize; }
    void setItemSize(gfx::Size size);
    double minimumLineSpacing() const { return m_minimumLineSpacing; }
    void setMinimumLineSpacing(double spacing);
    double minimumInteritemSpacing() const { return m_minimumInteritemSpacing; }
    void setMinimumInteritemSpacing(double spacing);
    gfx::EdgeInsets sectionInset() const { return m_sectionInset; }
    void setSectionInset(const gfx::EdgeInsets& inset);
    gfx::Size headerReferenceSize() const { return m_headerReferenceSize; }
    void setHeaderReferenceSize(gfx::Size size);
    gfx::Size footerReferenceSize() const { return m_footerReferenceSize; }
    void setFooterReferenceSize(gfx::Size size);

    void prepare() override;
    gfx::Size collectionViewContentSize() const override { return m_contentSize; }
    std::vector<Attributes> layoutAttributesForElements(const gfx::Rect& rect) const override;
    std::optional<Attributes> layoutAttributesForItem(const IndexPath& indexPath) const override;
    std::optional<Attributes> layoutAttributesForSupplementaryView(std::string_view kind,
                                                                   const IndexPath& indexPath) const override;

    // The frame of a whole section (header, insets and footer included), for
    // subclasses that put views behind sections.
    gfx::Rect sectionFrame(int section) const;

private:
    struct Placed {
        Attributes attributes;
        // The line's extent along the scrolling direction: non-decreasing
        // over the list, so a range of it is found by bisection.
        double lineStart;
        double lineEnd;
    };

    std::vector<std::vector<Placed>> m_items; // per section
    std::vector<Attributes> m_supplementary;
    std::vector<gfx::Rect> m_sectionFrames;
    gfx::Size m_contentSize;

    ScrollDirection m_scrollDirection{ScrollDirection::Vertical};
    gfx::Size m_itemSize{50, 50};
    double m_minimumLineSpacing{10};
    double m_minimumInteritemSpacing{10};
    gfx::EdgeInsets m_sectionInset;
    gfx::Size m_headerReferenceSize;
    gfx::Size m_footerReferenceSize;
};

} // namespace ui
