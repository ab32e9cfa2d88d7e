#pragma once

namespace avatar {

// The style sheet's three rest heights and where a released drag settles.
struct AvatarListRestHeights {
    double minHeight{203};
    double midHeight{365};
    double maxHeight{203};

    // A release closer than this to where the drag began returns there.
    static constexpr double kStayDistance = 30;

    // The height while dragging: never outside [minHeight, maxHeight].
    double clampDrag(double height) const;
    // The rest height a drag begun at `start` and released at `height` goes to. Ties go to the middle.
    double snapTarget(double start, double height) const;
};

} // namespace avatar
