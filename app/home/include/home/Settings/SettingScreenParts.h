#pragma once

#include <gfx/EdgeInsets.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {
class BaseButton;
class BaseLabel;
} // namespace foundation
namespace ui {
class CollectionReusableView;
class CollectionView;
struct IndexPath;
} // namespace ui

namespace home {

// The pieces the settings screen, its two lists and the web page share: the back button, the title bar's
// label, the list and its section cards. Frames come from the screen metrics. Main thread only.
namespace SettingScreenParts {

// A 24-point back button at (16, safe top + 10) that takes taps 10 points beyond its bounds; the caller
// adds its action.
std::shared_ptr<foundation::BaseButton> makeBackButton();
// The title bar's centred label at (0, safe top, screen width, 44).
std::shared_ptr<foundation::BaseLabel> makeTitleLabel();
// The list under the title bar: one column of (width − 32) × 44 rows on cards, "SettingCell" and the card
// background registered. `sectionInset` is the layout's own (the settings screen answers per section).
std::shared_ptr<ui::CollectionView> makeListView(const gfx::EdgeInsets& sectionInset);
// The card behind a section: dequeued for the card kind and configured, with a shadow only when
// `shadowOpacity` is given; any other kind gets a new plain view.
std::shared_ptr<ui::CollectionReusableView> sectionBackground(ui::CollectionView& collectionView,
                                                              std::string_view kind,
                                                              const ui::IndexPath& indexPath,
                                                              std::optional<double> shadowOpacity);

inline constexpr const char* kCellIdentifier = "SettingCell";

} // namespace SettingScreenParts

} // namespace home
