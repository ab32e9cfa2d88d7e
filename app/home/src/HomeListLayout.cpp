/*
 * Computes the geometry of the home list from its section data. sectionLayout is the entry point:
 * it picks a kits, follow or row group by the section's index and flags, then adds insets and a
 * header. The follow group falls back to the row group when the item count does not suit it.
 * Titles are measured with a temporary label, so that a group's height already has room for its
 * tallest title. The functions keep no state of their own.
 */
#include <home/HomeListLayout.h>

#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>

#include <ui/CollectionView.h>
#include <ui/Label.h>

#include <gfx/Font.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace home::HomeListLayout {

namespace {

// Used as the height to fit into, so that only the width and the line count limit the text.
constexpr double kUnlimited = std::numeric_limits<double>::max();
constexpr double kRowTitleGap = 4;
constexpr double kRowTopSpacing = 4;
constexpr double kFollowGap = 12;

// The tallest fitted title of the items, or 0 when none has a title.
double tallestTitle(const materials::TemplateListModel& section, const gfx::Font& font,
                    const std::function<double(const materials::TemplateListItemModel&)>& width) {
    auto label = ui::make<ui::Label>();
    label->setNumberOfLines(2);
    label->setFont(font);
    double tallest = 0;
    for (const auto& item : section.templates) {
        std::optional<std::string> title = itemTitle(item);
        if (!title)
            continue;
        label->setText(*title);
        tallest = std::max(tallest, label->sizeThatFits({width(item), kUnlimited}).height);
    }
    return tallest;
}

} // namespace

// Zero, negative, infinite and NaN sides are all unusable and give 1, a square. A ratio of 4 to 5
// gives 0.8.
double aspect(const materials::Ratio& ratio) {
    auto positive = [](double value) { return std::isfinite(value) && value > 0; };
    if (!positive(ratio.width) || !positive(ratio.height))
        return 1;
    return ratio.width / ratio.height;
}

// The localizable key wins over the plain name.
std::optional<std::string> itemTitle(const materials::TemplateListItemModel& item) {
    if (item.localizableNameKey)
        return foundation::LanguageUtil::stringWithKey(*item.localizableNameKey);
    return item.name;
}

// The padding is added only when at least one item has a title; an untitled section gets the base
// height alone.
double kitItemHeight(const materials::TemplateListModel& section) {
    gfx::Font font = foundation::ScreenFonts::semibold(10);
    bool anyTitle = std::any_of(section.templates.begin(), section.templates.end(),
                                [](const auto& item) { return itemTitle(item).has_value(); });
    double tallest = tallestTitle(section, font, [](const auto&) { return kKitTitleWidth; });
    double m = anyTitle ? tallest + kKitTitlePadding : 0;
    return m + kKitBaseHeight;
}

// The kits share one size, so a single item is repeated `count` times. Six kits take six widths
// and five gaps; the max keeps an empty section from getting a negative gap.
ui::LayoutGroup kitsGroup(const materials::TemplateListModel& section) {
    double height = kitItemHeight(section);
    int count = int(section.templates.size());
    ui::LayoutItem item{{ui::LayoutDimension::absolute(kKitItemWidth), ui::LayoutDimension::absolute(height)},
                        {}};
    // The estimate is the row's true extent: this layout takes estimates as given.
    double extent = kKitItemWidth * count + kKitSpacing * std::max(0, count - 1);
    ui::LayoutGroup group = ui::LayoutGroup::horizontal(
        {ui::LayoutDimension::estimated(extent), ui::LayoutDimension::absolute(height)}, {item}, count);
    group.interItemSpacing = kKitSpacing;
    return group;
}

// Puts a large square on the left and two flatter blocks on top of each other on the right, which
// needs exactly three items.
ui::LayoutGroup followGroup(const materials::TemplateListModel& section, double collectionWidth) {
    if (section.templates.size() != 3)
        return rowGroup(section, collectionWidth);
    double w = collectionWidth - 2 * kSectionInset;
    double r0 = section.templates[0].ratio.width;
    double r1 = section.templates[1].ratio.width;
    // The first two ratio widths are design widths: the gap is 12 when they and the gap fill the row.
    double designWidth = r0 + r1 + kFollowGap;
    // Scales the gap with the row: ratio widths of 163 each give a design width of 338, so a row
    // of 676 gets a gap of 24. Unusable ratio widths keep the gap at 12.
    double g = std::isfinite(designWidth) && designWidth > 0 ? kFollowGap * w / designWidth : kFollowGap;
    // With w = 338 and g = 12 the square's side is 163 and each block on the right is 75.5 high,
    // so 75.5 + 12 + 75.5 fills the square's height. The max keeps a very narrow row from giving
    // negative sizes.
    double a = std::max(0.0, (w - g) / 2);
    double b = std::max(0.0, (a - g) / 2);
    std::vector<gfx::Rect> frames{{0, 0, a, a}, {w - a, 0, a, b}, {w - a, a - b, a, b}};
    return ui::LayoutGroup::custom({ui::LayoutDimension::absolute(w), ui::LayoutDimension::absolute(a)},
                                   [frames](const ui::LayoutEnvironment&) { return frames; });
}

// The items share the row height and take their width from their ratio: a height of 100 and a
// ratio of 4 to 5 give a width of 80.
ui::LayoutGroup rowGroup(const materials::TemplateListModel& section, double collectionWidth) {
    double h = section.rowHeight.value_or(kDefaultRowHeight);
    auto itemWidth = [h](const materials::TemplateListItemModel& item) { return h * aspect(item.ratio); };
    double c = 0;
    if (section.showTitle.value_or(false)) {
        // The same font and two-line limit as the label of HomeTemplateWithTitleCell. If one
        // changes, the other must follow, or the reserved height no longer fits the drawn title.
        gfx::Font font = foundation::ScreenFonts::medium(12);
        bool anyTitle = std::any_of(section.templates.begin(), section.templates.end(),
                                    [](const auto& item) { return itemTitle(item).has_value(); });
        if (anyTitle)
            c = tallestTitle(section, font, itemWidth) + kRowTitleGap;
    }
    std::vector<ui::LayoutItem> items;
    double s = 0;
    for (const auto& entry : section.templates) {
        double width = itemWidth(entry);
        s += width;
        items.push_back({{ui::LayoutDimension::absolute(width), ui::LayoutDimension::absolute(h + c)}, {}});
    }
    size_t n = items.size();
    double d = 0;
    if (n > 1) {
        // Shares the free space among the gaps: three items of 300 in total in a space of 343
        // leave 21.5 for each gap. The minimum is applied last, so it wins over a smaller maximum,
        // and a row too wide for the screen still keeps its items apart.
        double free = (collectionWidth - 2 * kSectionInset - s) / double(n - 1);
        double minimum = section.minimumColumnSpacing.value_or(kDefaultColumnSpacing);
        double maximum = section.maximumColumnSpacing.value_or(kDefaultColumnSpacing);
        d = std::max(minimum, std::min(maximum, free));
    }
    double extent = s + d * double(n > 0 ? n - 1 : 0);
    ui::LayoutGroup group = ui::LayoutGroup::horizontal(
        {ui::LayoutDimension::estimated(extent), ui::LayoutDimension::estimated(h + c)}, std::move(items),
        int(n));
    group.interItemSpacing = d;
    group.edgeSpacing = {kRowTopSpacing, 0, 0, 0};
    return group;
}

ui::LayoutSection sectionLayout(int index, const materials::TemplateListModel& section,
                                double collectionWidth) {
    ui::LayoutGroup group;
    double headerHeight = kHeaderHeight;
    // Index 0 takes the kits layout whatever its flags say, which relies on
    // HomeViewController::setData putting the kits first.
    if (index == 0) {
        group = kitsGroup(section);
        headerHeight = kKitsHeaderHeight;
    } else if (section.followLayout.value_or(false)) {
        group = followGroup(section, collectionWidth);
    } else {
        group = rowGroup(section, collectionWidth);
    }
    ui::LayoutSection layout;
    layout.group = std::move(group);
    // A group may be wider than the screen, so each section scrolls sideways on its own.
    layout.orthogonalScrollingBehavior = ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous;
    layout.contentInsets = {0, kSectionInset, kSectionInset, kSectionInset};
    ui::LayoutBoundaryItem header;
    header.size = {ui::LayoutDimension::fractionalWidth(1.0), ui::LayoutDimension::absolute(headerHeight)};
    header.elementKind = std::string(ui::CollectionView::elementKindSectionHeader);
    header.alignment = ui::LayoutBoundaryItem::Alignment::Start;
    header.contentInsets = {0, 4, 0, 0};
    layout.boundarySupplementaryItems.push_back(std::move(header));
    return layout;
}

} // namespace home::HomeListLayout
