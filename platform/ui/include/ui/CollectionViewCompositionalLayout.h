#pragma once

#include <ui/CollectionViewLayout.h>

#include <gfx/EdgeInsets.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <functional>
#include <string>
#include <vector>

namespace ui {

// One extent of a layout element: absolute points, a fraction of the
// container's width or height, or an estimate (used as given: cells do not
// size themselves).
struct LayoutDimension {
    enum class Kind { Absolute, FractionalWidth, FractionalHeight, Estimated };
    Kind kind{Kind::Absolute};
    double value{0};

    static LayoutDimension absolute(double points) { return {Kind::Absolute, points}; }
    static LayoutDimension fractionalWidth(double fraction) { return {Kind::FractionalWidth, fraction}; }
    static LayoutDimension fractionalHeight(double fraction) { return {Kind::FractionalHeight, fraction}; }
    static LayoutDimension estimated(double points) { return {Kind::Estimated, points}; }
    double resolve(gfx::Size container) const;
};

struct LayoutSize {
    LayoutDimension width;
    LayoutDimension height;
    gfx::Size resolve(gfx::Size container) const {
        return {width.resolve(container), height.resolve(container)};
    }
};

// What sizes resolve against: the collection view's size, and the part of
// it a section's groups get (its content insets taken off).
struct LayoutEnvironment {
    gfx::Size containerSize;
    gfx::Size contentSize;
};

struct LayoutItem {
    LayoutSize size;
    gfx::EdgeInsets contentInsets; // taken off the item's frame
};

// Items side by side (horizontal), one above the other (vertical), or at
// frames the caller computes (custom). A horizontal or vertical group repeats
// its subitems in order while they fit, or exactly `count` times when set.
struct LayoutGroup {
    enum class Kind { Horizontal, Vertical, Custom };
    Kind kind{Kind::Horizontal};
    LayoutSize size;
    std::vector<LayoutItem> subitems;
    int count{0};
    double interItemSpacing{0};
    gfx::EdgeInsets contentInsets;
    // Fixed space kept clear around every group, outside its size: it moves
    // the group and adds to the room each group takes in its section.
    gfx::EdgeInsets edgeSpacing;
    // Custom groups: item frames within the group, for its resolved size.
    std::function<std::vector<gfx::Rect>(const LayoutEnvironment&)> itemProvider;

    static LayoutGroup horizontal(LayoutSize size, std::vector<LayoutItem> subitems, int count = 0) {
        return {Kind::Horizontal, size, std::move(subitems), count, 0, {}, {}, {}};
    }
    static LayoutGroup vertical(LayoutSize size, std::vector<LayoutItem> subitems, int count = 0) {
        return {Kind::Vertical, size, std::move(subitems), count, 0, {}, {}, {}};
    }
    static LayoutGroup custom(LayoutSize size,
                              std::function<std::vector<gfx::Rect>(const LayoutEnvironment&)> provider) {
        return {Kind::Custom, size, {}, 0, 0, {}, {}, std::move(provider)};
    }
};

// A header or footer of a section, by element kind: before the section
// (top, or leading in a sideways list) or after it. Across the list it sits
// inside the section's content insets, its fractional sizes taken of the
// room inside them; along the list it takes its own room outside them.
struct LayoutBoundaryItem {
    enum class Alignment { Start, End };
    LayoutSize size;
    std::string elementKind;
    Alignment alignment{Alignment::Start};
    // Taken off the item's frame; the room it takes in the list stays its size.
    gfx::EdgeInsets contentInsets;
};

// A view drawn behind a whole section (its groups and insets, not its
// headers), inset by `contentInsets`; registered on the layout by kind.
struct LayoutDecorationItem {
    std::string elementKind;
    gfx::EdgeInsets contentInsets;
};

struct LayoutSection {
    LayoutGroup group;
    gfx::EdgeInsets contentInsets;
    double interGroupSpacing{0};
    // Other than None: the section's groups line up across the list and
    // scroll on their own.
    CollectionViewLayout::OrthogonalScrollingBehavior orthogonalScrollingBehavior{
        CollectionViewLayout::OrthogonalScrollingBehavior::None};
    std::vector<LayoutBoundaryItem> boundarySupplementaryItems;
    std::vector<LayoutDecorationItem> decorationItems;
    // For a section scrolling on its own: called on every scroll of it with the
    // items it shows (band coordinates), its content offset and the environment.
    std::function<void(const std::vector<CollectionViewLayoutAttributes>& visibleItems,
                       gfx::Point contentOffset, const LayoutEnvironment& environment)>
        visibleItemsInvalidationHandler;
};

// A layout built from sections of repeated groups of items. Sections stack
// along the scrolling direction; a section's groups follow one another
// the same way, or, in a section scrolling orthogonally, across it in a band
// of their own that scrolls independently.
class CollectionViewCompositionalLayout : public CollectionViewLayout {
public:
    enum class ScrollDirection { Vertical, Horizontal };
    struct Configuration {
        ScrollDirection scrollDirection{ScrollDirection::Vertical};
        double interSectionSpacing{0};
    };
    using SectionProvider = std::function<LayoutSection(int section, const LayoutEnvironment&)>;

    explicit CollectionViewCompositionalLayout(SectionProvider provider);
    CollectionViewCompositionalLayout(SectionProvider provider, Configuration configuration);
    // Every section alike.
    explicit CollectionViewCompositionalLayout(LayoutSection section);
    CollectionViewCompositionalLayout(LayoutSection section, Configuration configuration);

    const Configuration& configuration() const { return m_configuration; }
    void setConfiguration(const Configuration& configuration);

    void prepare() override;
    gfx::Size collectionViewContentSize() const override { return m_contentSize; }
    std::vector<Attributes> layoutAttributesForElements(const gfx::Rect& rect) const override;
    std::vector<Attributes> layoutAttributesForElements(int section, const gfx::Rect& rect) const override;
    std::optional<Attributes> layoutAttributesForItem(const IndexPath& indexPath) const override;
    std::optional<Attributes> layoutAttributesForSupplementaryView(std::string_view kind,
                                                                   const IndexPath& indexPath) const override;
    std::optional<Attributes> layoutAttributesForDecorationView(std::string_view kind,
                                                                const IndexPath& indexPath) const override;
    std::optional<OrthogonalSection> orthogonalSection(int section) const override;
    void orthogonalSectionDidScroll(int section, gfx::Point contentOffset) override;

private:
    struct SectionLayout {
        std::vector<Attributes> items;  // list coordinates, or band coordinates when orthogonal
        std::vector<Attributes> others; // supplementary and decoration views, list coordinates
        std::optional<OrthogonalSection> band;
        LayoutEnvironment environment;
        std::function<void(const std::vector<Attributes>&, gfx::Point, const LayoutEnvironment&)>
            visibleItemsHandler;
    };

    SectionProvider m_provider;
    Configuration m_configuration;
    std::vector<SectionLayout> m_sections;
    gfx::Size m_contentSize;
};

} // namespace ui
