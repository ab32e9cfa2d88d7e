/*
 * Lays out sections described by a provider, one after another along the scroll direction.
 * prepare() does all the measuring: it asks the provider for each section, turns its group into a
 * pattern of item frames, repeats that pattern over the items and stores the result in m_sections,
 * which the queries then read. A section that scrolls orthogonally gets a band, and its item
 * frames are relative to that band instead of the content. Callers therefore fetch those items
 * with the per-section query, while headers, footers and decorations stay in content coordinates.
 */
#include <ui/CollectionView.h>
#include <ui/CollectionViewCompositionalLayout.h>

#include "LayoutAxes.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Slack for rounding, so that items whose fractions add up to the full room, such as three thirds,
// are not pushed out by a tiny excess.
constexpr double fitTolerance = 1e-6;
// A group never holds more items than this, whatever its sizes say.
constexpr size_t groupLimit = 10000;

// Insets larger than the rectangle give a zero size, not a negative one: a width of 10 with 8 on
// the left and 8 on the right becomes 0, with the origin still moved by 8.
gfx::Rect insetRect(const gfx::Rect& rect, const gfx::EdgeInsets& insets) {
    return {rect.minX() + insets.left, rect.minY() + insets.top,
            std::max(0.0, rect.width() - insets.horizontal()),
            std::max(0.0, rect.height() - insets.vertical())};
}

// The item frames of one group of the resolved size, relative to its origin.
std::vector<gfx::Rect> groupFrames(const LayoutGroup& group, gfx::Size size,
                                   const LayoutEnvironment& environment) {
    // A custom group takes its frames straight from its provider, which is given the whole
    // container and the group's resolved size. Without a provider there are no frames, and the
    // section then places no cells.
    if (group.kind == LayoutGroup::Kind::Custom)
        return group.itemProvider ? group.itemProvider({environment.containerSize, size})
                                  : std::vector<gfx::Rect>{};
    std::vector<gfx::Rect> frames;
    if (group.subitems.empty())
        return frames;
    bool across = group.kind == LayoutGroup::Kind::Horizontal;
    gfx::Rect inner = insetRect({{}, size}, group.contentInsets);
    double position = across ? inner.minX() : inner.minY();
    double limit = across ? inner.maxX() : inner.maxY();
    // With a positive count exactly that many items are placed, up to groupLimit, whether or not
    // they fit. Otherwise items are added while they fit. In a room of 320 with items of 100 and a
    // spacing of 10 they start at 0, 110 and 220; the third ends at 320 and fits, the next would
    // start at 330, so the group holds three.
    for (size_t index = 0; index < groupLimit; ++index) {
        if (group.count > 0 && index >= size_t(group.count))
            break;
        // The subitems repeat in turn: with two of them, index 3 uses the second one again.
        const LayoutItem& item = group.subitems[index % group.subitems.size()];
        gfx::Size itemSize = item.size.resolve(inner.size);
        double extent = across ? itemSize.width : itemSize.height;
        // The first item is accepted even if it is too large or has no extent, so a group with
        // subitems yields at least one frame. After that an item without extent ends the group, as
        // it might otherwise be repeated up to groupLimit.
        if (group.count <= 0 && !frames.empty() && (position + extent > limit + fitTolerance || extent <= 0))
            break;
        gfx::Rect frame = across ? gfx::Rect{position, inner.minY(), itemSize.width, itemSize.height}
                                 : gfx::Rect{inner.minX(), position, itemSize.width, itemSize.height};
        // The item's insets shrink only its visible frame. The position below advances by the full
        // extent, so an item of 100 with insets of 5 on both sides is 90 wide and the next one
        // still starts 100 plus the spacing further on.
        frames.push_back(insetRect(frame, item.contentInsets));
        position += extent + group.interItemSpacing;
    }
    return frames;
}

} // namespace

// A fraction is taken of the side its kind names: 0.5 of the width of a 320 by 480 container is
// 160, even if the result is used as a height. An estimated value is used as it stands, just like
// an absolute one.
double LayoutDimension::resolve(gfx::Size container) const {
    switch (kind) {
    case Kind::FractionalWidth:
        return value * container.width;
    case Kind::FractionalHeight:
        return value * container.height;
    case Kind::Absolute:
    case Kind::Estimated:
        break;
    }
    return value;
}

CollectionViewCompositionalLayout::CollectionViewCompositionalLayout(SectionProvider provider)
    : CollectionViewCompositionalLayout(std::move(provider), Configuration{}) {}

CollectionViewCompositionalLayout::CollectionViewCompositionalLayout(LayoutSection section)
    : CollectionViewCompositionalLayout(std::move(section), Configuration{}) {}

CollectionViewCompositionalLayout::CollectionViewCompositionalLayout(SectionProvider provider,
                                                                     Configuration configuration)
    : m_provider(std::move(provider)), m_configuration(configuration) {}

// The fixed section is wrapped in a provider that returns it for every section index, so prepare()
// has a single path to follow.
CollectionViewCompositionalLayout::CollectionViewCompositionalLayout(LayoutSection section,
                                                                     Configuration configuration)
    : m_provider([section = std::move(section)](int, const LayoutEnvironment&) { return section; }),
      m_configuration(configuration) {}

void CollectionViewCompositionalLayout::setConfiguration(const Configuration& configuration) {
    m_configuration = configuration;
    invalidateLayout();
}

// Rebuilds everything from nothing. The old result is cleared before the early return, so a layout
// without a view or a provider reports no elements and an empty content size. From there cursor is
// the running position along the scroll direction, and each part of a section is placed at it and
// then moves it on.
void CollectionViewCompositionalLayout::prepare() {
    m_sections.clear();
    m_contentSize = {};
    CollectionView* view = collectionView();
    if (!view || !m_provider)
        return;
    LayoutAxes axes{m_configuration.scrollDirection == ScrollDirection::Vertical};
    gfx::Size container = view->bounds().size;
    double crossExtent = axes.cross(container);
    double cursor = 0;

    for (int section = 0; section < view->numberOfSections(); ++section) {
        // Spacing goes between sections only: three sections get two gaps.
        if (section > 0)
            cursor += m_configuration.interSectionSpacing;
        // The insets are not known until the provider has answered, so it sees the full container
        // as the content size. Header, footer and group sizes are then resolved against the
        // environment below, which has the insets taken off.
        LayoutEnvironment base{container, container};
        LayoutSection sectionLayout = m_provider(section, base);
        const gfx::EdgeInsets& insets = sectionLayout.contentInsets;
        LayoutEnvironment environment{container,
                                      {std::max(0.0, container.width - insets.horizontal()),
                                       std::max(0.0, container.height - insets.vertical())}};
        // Each section gets an entry, even one without items, because the queries use the section
        // number as the index into m_sections.
        SectionLayout& out = m_sections.emplace_back();
        out.environment = environment;
        out.visibleItemsHandler = sectionLayout.visibleItemsInvalidationHandler;

        // Places the boundary items of one alignment at the cursor and moves it past each, so
        // several headers stack in their listed order. It must run for Start before the body and
        // for End after it, since it shares the cursor with the code around it.
        auto boundary = [&](LayoutBoundaryItem::Alignment alignment) {
            for (const auto& item : sectionLayout.boundarySupplementaryItems) {
                if (item.alignment != alignment)
                    continue;
                // Across the list a header or footer keeps to the section's insets, like its
                // groups: its fractions are of the room inside them and it starts where they do.
                gfx::Size size = item.size.resolve(environment.contentSize);
                gfx::Rect frame =
                    axes.rect(cursor, axes.crossStart(insets), axes.main(size), axes.cross(size));
                out.others.push_back(Attributes::supplementary(item.elementKind, {section, 0},
                                                               insetRect(frame, item.contentInsets)));
                cursor += axes.main(size);
            }
        };
        boundary(LayoutBoundaryItem::Alignment::Start);
        double bodyStart = cursor;

        gfx::Size groupSize = sectionLayout.group.size.resolve(environment.contentSize);
        std::vector<gfx::Rect> frames = groupFrames(sectionLayout.group, groupSize, environment);
        int count = view->numberOfItems(section);
        size_t perGroup = frames.size();
        // Rounds up so that a partly filled last group counts: 7 items at 3 per group give (7 + 2)
        // / 3 = 3 groups. An empty pattern gives 0 and avoids dividing by zero.
        size_t groups = perGroup == 0 ? 0 : (size_t(count) + perGroup - 1) / perGroup;
        bool orthogonal = sectionLayout.orthogonalScrollingBehavior != OrthogonalScrollingBehavior::None;
        // A group's room along and across the list: its size plus its edge spacing.
        const gfx::EdgeInsets& spacing = sectionLayout.group.edgeSpacing;
        double groupMain = axes.main(groupSize) + axes.mainStart(spacing) + axes.mainEnd(spacing);
        double groupCross = axes.cross(groupSize) + axes.crossStart(spacing) + axes.crossEnd(spacing);

        // Item 7 at 3 per group falls in group 2 and takes frame 1 of the pattern. Items are
        // appended in index order, which layoutAttributesForItem() relies on.
        for (int item = 0; perGroup > 0 && item < count; ++item) {
            size_t group = size_t(item) / perGroup;
            gfx::Rect local = frames[size_t(item) % perGroup];
            gfx::Point origin;
            // In a band the cursor is left out, because the band's own frame carries it. With a
            // leading inset of 16, groups of 100 and a spacing of 10, the groups start at 16, 126
            // and 236 across the list and may run past the container's edge.
            if (orthogonal) {
                // Band coordinates: groups follow one another across the list.
                double across =
                    axes.crossStart(insets) + double(group) * (groupCross + sectionLayout.interGroupSpacing);
                origin = axes.vertical ? gfx::Point{across, axes.mainStart(insets)}
                                       : gfx::Point{axes.mainStart(insets), across};
            } else {
                double along = cursor + axes.mainStart(insets) +
                               double(group) * (groupMain + sectionLayout.interGroupSpacing);
                origin = axes.vertical ? gfx::Point{axes.crossStart(insets), along}
                                       : gfx::Point{along, axes.crossStart(insets)};
            }
            // Leading edge spacing moves the group within its room. The trailing part needs no
            // step here, as groupMain and groupCross already include it.
            origin = origin + gfx::Point{spacing.left, spacing.top};
            out.items.push_back(Attributes::cell({section, item}, local.offsetBy(origin.x, origin.y)));
        }

        double bodyMain = axes.mainStart(insets) + axes.mainEnd(insets);
        // A band is one group thick however many items it has, so the groups lengthen its content
        // across the list and not the list itself. Three groups of 100 with a spacing of 10 and
        // insets of 16 on both sides make that content 32 + 300 + 20 = 352 long.
        if (orthogonal) {
            bodyMain += groupMain;
            double contentCross = axes.crossStart(insets) + axes.crossEnd(insets);
            // The check also protects groups - 1, which is unsigned and would wrap around at zero.
            if (groups > 0)
                contentCross +=
                    double(groups) * groupCross + double(groups - 1) * sectionLayout.interGroupSpacing;
            OrthogonalSection band;
            band.frame = axes.rect(cursor, 0, bodyMain, crossExtent);
            band.contentSize = axes.size(bodyMain, contentCross);
            band.behavior = sectionLayout.orthogonalScrollingBehavior;
            out.band = band;
        } else if (groups > 0) {
            bodyMain += double(groups) * groupMain + double(groups - 1) * sectionLayout.interGroupSpacing;
        }
        cursor += bodyMain;
        // Decorations cover the body with its insets over the full cross extent, but not the
        // headers or footers: bodyStart was taken after the Start items, and the End items have
        // not yet moved the cursor.
        gfx::Rect body = axes.rect(bodyStart, 0, cursor - bodyStart, crossExtent);
        for (const auto& decoration : sectionLayout.decorationItems)
            out.others.push_back(Attributes::decoration(decoration.elementKind, {section, 0},
                                                        insetRect(body, decoration.contentInsets)));
        boundary(LayoutBoundaryItem::Alignment::End);
    }
    m_contentSize = axes.size(cursor, crossExtent);
}

std::vector<CollectionViewLayout::Attributes>
CollectionViewCompositionalLayout::layoutAttributesForElements(const gfx::Rect& rect) const {
    std::vector<Attributes> found;
    for (const auto& section : m_sections) {
        // Frames in a band are relative to the band, so comparing them with a rectangle in content
        // coordinates would give wrong matches. The section's other elements are still reported
        // below.
        if (!section.band) {
            for (const auto& item : section.items) {
                if (item.frame.intersects(rect))
                    found.push_back(item);
            }
        }
        for (const auto& other : section.others) {
            if (other.frame.intersects(rect))
                found.push_back(other);
        }
    }
    return found;
}

// The rectangle is in the band's coordinates, the same ones prepare() used for its items. A
// section without a band returns nothing, as its items come from the query over the whole content.
std::vector<CollectionViewLayout::Attributes>
CollectionViewCompositionalLayout::layoutAttributesForElements(int section, const gfx::Rect& rect) const {
    std::vector<Attributes> found;
    if (section < 0 || size_t(section) >= m_sections.size() || !m_sections[size_t(section)].band)
        return found;
    for (const auto& item : m_sections[size_t(section)].items) {
        if (item.frame.intersects(rect))
            found.push_back(item);
    }
    return found;
}

// For a section with a band the frame returned is relative to that band.
std::optional<CollectionViewLayout::Attributes>
CollectionViewCompositionalLayout::layoutAttributesForItem(const IndexPath& indexPath) const {
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_sections.size())
        return std::nullopt;
    const auto& items = m_sections[size_t(indexPath.section)].items;
    if (indexPath.item < 0 || size_t(indexPath.item) >= items.size())
        return std::nullopt;
    return items[size_t(indexPath.item)];
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewCompositionalLayout::layoutAttributesForSupplementaryView(std::string_view kind,
                                                                        const IndexPath& indexPath) const {
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_sections.size())
        return std::nullopt;
    // Matches on kind within the section and ignores the item index, since prepare() files each
    // boundary item under item 0. The category check keeps out a decoration of the same kind, as
    // both sorts share this list.
    for (const auto& other : m_sections[size_t(indexPath.section)].others) {
        if (other.category == Attributes::Category::SupplementaryView && other.elementKind == kind)
            return other;
    }
    return std::nullopt;
}

std::optional<CollectionViewLayout::Attributes>
CollectionViewCompositionalLayout::layoutAttributesForDecorationView(std::string_view kind,
                                                                     const IndexPath& indexPath) const {
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_sections.size())
        return std::nullopt;
    for (const auto& other : m_sections[size_t(indexPath.section)].others) {
        if (other.category == Attributes::Category::DecorationView && other.elementKind == kind)
            return other;
    }
    return std::nullopt;
}

std::optional<CollectionViewLayout::OrthogonalSection>
CollectionViewCompositionalLayout::orthogonalSection(int section) const {
    if (section < 0 || size_t(section) >= m_sections.size())
        return std::nullopt;
    return m_sections[size_t(section)].band;
}

// Tells the section's handler which items are in view after a scroll. The offset and the size of
// the band's frame form the visible window, in the same coordinates as the item frames, so no
// conversion is needed.
void CollectionViewCompositionalLayout::orthogonalSectionDidScroll(int section, gfx::Point contentOffset) {
    if (section < 0 || size_t(section) >= m_sections.size())
        return;
    const SectionLayout& layout = m_sections[size_t(section)];
    if (!layout.band || !layout.visibleItemsHandler)
        return;
    gfx::Rect shown{contentOffset, layout.band->frame.size};
    std::vector<Attributes> visible;
    for (const auto& item : layout.items) {
        if (item.frame.intersects(shown))
            visible.push_back(item);
    }
    // Copied: the handler may change the layout.
    auto handler = layout.visibleItemsHandler;
    handler(visible, contentOffset, layout.environment);
}

} // namespace ui
