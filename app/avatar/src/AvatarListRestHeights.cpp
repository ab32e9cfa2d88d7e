/*
 * Keeps a dragged height within its limits and picks the height to rest at on release.
 */
#include <avatar/AvatarListRestHeights.h>

#include <algorithm>
#include <cmath>

namespace avatar {

double AvatarListRestHeights::clampDrag(double height) const {
    return std::min(std::max(height, minHeight), maxHeight);
}

double AvatarListRestHeights::snapTarget(double start, double height) const {
    // Short moves return to the start. Longer ones from the middle follow the drag's direction;
    // from either end, the nearer of the other two heights wins.
    if (std::abs(start - height) < kStayDistance)
        return start;
    if (start == maxHeight)
        return std::abs(height - minHeight) < std::abs(height - midHeight) ? minHeight : midHeight;
    if (start == midHeight)
        return height < midHeight ? minHeight : maxHeight;
    return std::abs(height - maxHeight) < std::abs(height - midHeight) ? maxHeight : midHeight;
}

} // namespace avatar
