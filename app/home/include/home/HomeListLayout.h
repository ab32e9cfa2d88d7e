#pragma once

#include <materials/Template/TemplateListModel.h>

#include <ui/CollectionViewCompositionalLayout.h>

#include <optional>
#include <string>

namespace home {

// How the home list lays out its sections: section 0 is the creation-kits row, any other section a
// "follow" arrangement (one square beside two stacked tiles) or an ordinary row of tiles. Every section
// scrolls sideways on its own under a header. Lengths in points; `collectionWidth` is the list's width
// when the layout asks. Main thread (titles are measured with a label).
namespace HomeListLayout {

inline constexpr double kKitItemWidth = 80;
inline constexpr double kKitSpacing = 8;
inline constexpr double kKitTitleWidth = 70;
// Room of a kit item besides its title: the icon's container and the gaps.
inline constexpr double kKitBaseHeight = 41;
inline constexpr double kKitTitlePadding = 15;
inline constexpr double kDefaultRowHeight = 100;
inline constexpr double kDefaultColumnSpacing = 12;
inline constexpr double kKitsHeaderHeight = 8;
inline constexpr double kHeaderHeight = 42;
inline constexpr double kSectionInset = 16;

// The section of index `index`, whose list is `section`.
ui::LayoutSection sectionLayout(int index, const materials::TemplateListModel& section,
                                double collectionWidth);
ui::LayoutGroup kitsGroup(const materials::TemplateListModel& section);
// Only for exactly three items; any other count gives rowGroup().
ui::LayoutGroup followGroup(const materials::TemplateListModel& section, double collectionWidth);
ui::LayoutGroup rowGroup(const materials::TemplateListModel& section, double collectionWidth);

// The height of the kits' items: the tallest fitted title (two lines at most, 70 wide) + 15, + 41.
double kitItemHeight(const materials::TemplateListModel& section);
// Width over height of a ratio. A ratio whose sides are not both positive and finite counts as 1:1:
// the lists are meant to carry positive ratios, and the tile width divides by the height.
double aspect(const materials::Ratio& ratio);
// An item's shown title: the localised text of its key, else its name; none without either.
std::optional<std::string> itemTitle(const materials::TemplateListItemModel& item);

} // namespace HomeListLayout

} // namespace home
