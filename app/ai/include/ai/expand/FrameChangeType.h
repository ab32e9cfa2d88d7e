#pragma once

namespace ai {

// What a one-finger drag on the free canvas moves: one of the eight handles of the border, or (`inner`)
// the whole border.
enum class FrameChangeType {
    topLeft,
    topCenter,
    topRight,
    middleLeft,
    middleRight,
    bottomLeft,
    bottomCenter,
    bottomRight,
    inner,
};

} // namespace ai
