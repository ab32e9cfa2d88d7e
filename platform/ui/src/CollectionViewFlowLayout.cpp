/*
 * Arranges items in lines that wrap at the edge of the view and stack along the scroll direction,
 * with an optional header and footer for each section. prepare() works out all frames in one pass,
 * taking each measure from the delegate if it answers and from the layout's own properties
 * otherwise. It also records the extent of each item's line and of each section, which lets the
 * rectangle query skip whole sections and search the rest by line. Changing a property invalidates
 * the layout.
 */
#include <ui/CollectionView.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/CollectionViewFlowLayout.h>

#include "LayoutAxes.h"

#include <algorithm>

namespace ui {

namespace {

// Absorbs rounding errors, so an item that should end exactly at the line's limit does not wrap.
constexpr double fitTolerance = 1e-6;

} // namespace

void CollectionViewFlowLayout::setScrollDirection(ScrollDirection direction) {
    m_scrollDirection = direction;
    invalidateLayout();
}
void CollectionViewFlowLayout::setItemSize(gfx::Size size) {
    m_itemSize = size;
    invalidateLayout();
}
void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
    m_minimumLineSpacing = spacing;
    invalidateLayout();
}
void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
    m_minimumInteritemSpacing = spacing;
    invalidateLayout();
}
void CollectionViewFlowLayout::setSectionInset(const gfx::EdgeInsets& inset) {
    m_sectionInset = inset;
    invalidateLayout();
}
void CollectionViewFlowLayout::setHeaderReferenceSize(gfx::Size size) {
    m_headerReferenceSize = size;
    invalidateLayout();
}
void CollectionViewFlowLayout::setFooterReferenceSize(gfx::Size size) {
    m_footerReferenceSize = size;
    invalidateLayout();
}

// Clears the previous result first, so a layout without a view ends up empty. The cursor then runs
// along the scroll direction through header, leading inset, lines, trailing inset and footer of
// each section in turn.
void CollectionViewFlowLayout::prepare() {
    m_items.clear();
    m_supplementary.clear();
    m_sectionFrames.clear();
    m_contentSize = {};
    CollectionView* view = collectionView();
    if (!view)
        return;
    // The cast gives null when there is no delegate or it does not implement the flow layout
    // interface, and the properties then apply throughout. The shared pointer keeps the delegate
    // alive for the whole pass.
    auto delegate = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(view->delegate().lock());
    LayoutAxes axes{m_scrollDirection == ScrollDirection::Vertical};
    double crossExtent = axes.cross(view->bounds().size);
    double cursor = 0;

    for (int section = 0; section < view->numberOfSections(); ++section) {
        // An empty answer means the delegate has no opinion and the fallback is used; a zero is a
        // real answer and overrides it.
        auto ask = [&](auto answer, auto fallback) { return answer ? *answer : fallback; };
        gfx::EdgeInsets inset =
            ask(delegate ? delegate->insetForSection(*view, *this, section) : std::nullopt, m_sectionInset);
        double lineSpacing =
            ask(delegate ? delegate->minimumLineSpacingForSection(*view, *this, section) : std::nullopt,
                m_minimumLineSpacing);
        double itemSpacing =
            ask(delegate ? delegate->minimumInteritemSpacingForSection(*view, *this, section) : std::nullopt,
                m_minimumInteritemSpacing);
        gfx::Size header =
            ask(delegate ? delegate->referenceSizeForHeader(*view, *this, section) : std::nullopt,
                m_headerReferenceSize);
        gfx::Size footer =
            ask(delegate ? delegate->referenceSizeForFooter(*view, *this, section) : std::nullopt,
                m_footerReferenceSize);

        double sectionStart = cursor;
        // A header without extent along the scroll direction creates no element at all. Otherwise
        // only that extent counts, since the header is stretched across the full view and ignores
        // the section's insets.
        if (axes.main(header) > 0) {
            m_supplementary.push_back(
                Attributes::supplementary(std::string(CollectionView::elementKindSectionHeader), {section, 0},
                                          axes.rect(cursor, 0, axes.main(header), crossExtent)));
            cursor += axes.main(header);
        }
        cursor += axes.mainStart(inset);

        // Added even for a section without items, so that m_items and m_sectionFrames keep the
        // same length and can share one index.
        auto& items = m_items.emplace_back();
        double lineLimit = crossExtent - axes.crossEnd(inset);
        size_t lineFirst = 0;
        double across = axes.crossStart(inset);
        double lineSize = 0;
        // Centres the items of a line along the scroll direction, which has to wait until the
        // line's largest item is known. For a line at 100 with items 40 and 60 high, the first
        // moves to 110 and the second stays at 100, and both record the line as 100 to 160. It
        // must run before the cursor leaves the line's start.
        auto finishLine = [&](size_t end) {
            for (size_t i = lineFirst; i < end; ++i) {
                gfx::Rect& frame = items[i].attributes.frame;
                double size = axes.main(frame.size);
                double offset = cursor + (lineSize - size) / 2;
                frame = axes.vertical ? gfx::Rect{frame.minX(), offset, frame.width(), frame.height()}
                                      : gfx::Rect{offset, frame.minY(), frame.width(), frame.height()};
                items[i].lineStart = cursor;
                items[i].lineEnd = cursor + lineSize;
            }
        };
        int count = view->numberOfItems(section);
        for (int item = 0; item < count; ++item) {
            IndexPath indexPath{section, item};
            gfx::Size size =
                ask(delegate ? delegate->sizeForItem(*view, *this, indexPath) : std::nullopt, m_itemSize);
            size = {std::max(0.0, size.width), std::max(0.0, size.height)};
            // The first item of a line is placed even if it is too wide, so no line is empty. With
            // a limit of 320, items of 100 and a spacing of 10, the third ends at 320 and fits,
            // while the fourth would start at 330 and wraps. Room left over in a line is not
            // shared out between its items.
            if (size_t(item) > lineFirst && across + axes.cross(size) > lineLimit + fitTolerance) {
                finishLine(size_t(item));
                cursor += lineSize + lineSpacing;
                lineFirst = size_t(item);
                across = axes.crossStart(inset);
                lineSize = 0;
            }
            // The position along the scroll direction and the line's extent are provisional until
            // finishLine() sets them.
            items.push_back(
                {Attributes::cell(indexPath, axes.rect(cursor, across, axes.main(size), axes.cross(size))),
                 cursor, cursor});
            across += axes.cross(size) + itemSpacing;
            lineSize = std::max(lineSize, axes.main(size));
        }
        // The last line is closed here, as no further item triggers it, and gets no line spacing
        // after it.
        if (!items.empty()) {
            finishLine(items.size());
            cursor += lineSize;
        }
        cursor += axes.mainEnd(inset);
        if (axes.main(footer) > 0) {
            m_supplementary.push_back(
                Attributes::supplementary(std::string(CollectionView::elementKindSectionFooter), {section, 0},
                                          axes.rect(cursor, 0, axes.main(footer), crossExtent)));
            cursor += axes.main(footer);
        }
        // Runs from the start of the header to the end of the footer, insets included, so the
        // rectangle query can rule out all of a section's items with one test.
        m_sectionFrames.push_back(axes.rect(sectionStart, 0, cursor - sectionStart, crossExtent));
    }
    m_contentSize = axes.vertical ? gfx::Size{crossExtent, cursor} : gfx::Size{cursor, crossExtent};
}

std::vector<CollectionViewLayout::Attributes>
CollectionViewFlowLayout::layoutAttributesForElements(const gfx::Rect& rect) const {
    std::vector<Attributes> found;
    LayoutAxes axes{m_scrollDirection == ScrollDirection::Vertical};
    double low = axes.mainMin(rect);
    double high = axes.mainMax(rect);
    for (size_t section = 0; section < m_items.size(); ++section) {
        const gfx::Rect& frame = m_sectionFrames[section];
        if (axes.mainMax(frame) < low || axes.mainMin(frame) > high)
            continue;
        const auto& items = m_items[section];
        // The binary search needs lineEnd never to decrease from item to item, which holds when
        // line spacing is not negative. Item frames would not do, as centred items of different
        // sizes in one line end at different places.
        auto first = std::partition_point(items.begin(), items.end(),
                                          [&](const Placed& placed) { return placed.lineEnd < low; });
        // Stops at the first line that starts beyond the rectangle. Each frame is still tested,
        // because an item can be smaller than its line or lie to one side.
        for (auto it = first; it != items.end() && it->lineStart <= high; ++it) {
            if (it->attributes.frame.intersects(rect))
                found.push_back(it->attributes);
        }
    }
    for (const auto& attributes : m_supplementary) {
        if (attributes.frame.intersects(rect))
            found.push_back(attributes);
    }
    return found;
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewFlowLayout::layoutAttributesForItem(const IndexPath& indexPath) const {
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_items.size())
        return std::nullopt;
    const auto& items = m_items[size_t(indexPath.section)];
    if (indexPath.item < 0 || size_t(indexPath.item) >= items.size())
        return std::nullopt;
    return items[size_t(indexPath.item)].attributes;
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewFlowLayout::layoutAttributesForSupplementaryView(std::string_view kind,
                                                               const IndexPath& indexPath) const {
    // The kind alone tells a header from a footer, and a section has at most one of each.
    for (const auto& attributes : m_supplementary) {
        if (attributes.elementKind == kind && attributes.indexPath.section == indexPath.section)
            return attributes;
    }
    return std::nullopt;
}

gfx::Rect CollectionViewFlowLayout::sectionFrame(int section) const {
    if (section < 0 || size_t(section) >= m_sectionFrames.size())
        return gfx::Rect::null();
    return m_sectionFrames[size_t(section)];
}

} // namespace ui
