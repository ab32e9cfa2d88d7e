#pragma once

namespace ui {

// How a layer's contents image is placed in its bounds.
enum class ContentsGravity {
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Resize,           // stretched to fill
    ResizeAspect,     // fitted whole, aspect kept
    ResizeAspectFill, // filling, aspect kept, overflow cropped by masksToBounds
};

} // namespace ui
