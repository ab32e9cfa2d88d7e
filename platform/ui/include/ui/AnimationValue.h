#pragma once

#include <gfx/AffineTransform.h>
#include <gfx/Color.h>
#include <gfx/Point.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <variant>

namespace ui {

// A value an animation moves a layer property through. The alternative must
// match the property's type ("opacity" takes a double, "position" a Point).
using AnimationValue =
    std::variant<double, gfx::Point, gfx::Size, gfx::Rect, gfx::AffineTransform, gfx::Color>;

// Linear blend between two values of the same alternative (colours in RGBA,
// transforms through their translation/rotation/scale/shear parts); with
// differing alternatives the nearer end is returned.
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double fraction);

// a + b and a - b, component by component (transforms: rotation, scale and
// translation parts add); used for cumulative and by-value animations.
AnimationValue addValues(const AnimationValue& a, const AnimationValue& b);
AnimationValue subtractValues(const AnimationValue& a, const AnimationValue& b);

} // namespace ui
