#pragma once

namespace ui {

// A quantity of a view that a constraint relates, in its superview's
// coordinates (of the view itself for the constraint's common ancestor, whose
// left and top are 0 there). Leading and trailing are left and right: the
// interface runs left to right.
enum class LayoutAttribute {
    NotAnAttribute, // the second item of a constraint on a constant
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY,
};

} // namespace ui
