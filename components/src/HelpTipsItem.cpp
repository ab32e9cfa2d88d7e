/*
 * Builds the data for one help tip and, where the caller leaves the location automatic, picks it
 * from the signs of the offset.
 */
#include <components/HelpTipsItem.h>

#include <components/ComponentsBundle.h>

namespace {

// For example, {-10, 20} gives topRight and {0, 0} gives topLeft. An offset such as {0, -5}
// matches no quadrant and stays automatic.
HelpTipsLocation locationForOffset(gfx::Point offset) {
    const double x = offset.x;
    const double y = offset.y;
    if (x < 0 && y > 0)
        return HelpTipsLocation::topRight;
    if (x > 0 && y < 0)
        return HelpTipsLocation::bottomLeft;
    if (x < 0 && y < 0)
        return HelpTipsLocation::bottomRight;
    if (x >= 0 && y >= 0)
        return HelpTipsLocation::topLeft;
    return HelpTipsLocation::automatic;
}

} // namespace

HelpTipsItem::HelpTipsItem(gfx::Point offset, HelpTipsLocation location, std::shared_ptr<ui::View> targetView,
                           std::string title,
                           std::optional<std::vector<std::shared_ptr<ui::View>>> highlightViews)
    : offset(offset), location(location), image(ComponentsBundle::image("curve_arrow")),
      targetView(std::move(targetView)), title(std::move(title)), highlightViews(std::move(highlightViews)) {
    // The parameter hides the member here, so this-> is needed to change the stored location.
    if (this->location == HelpTipsLocation::automatic)
        this->location = locationForOffset(offset);
}
