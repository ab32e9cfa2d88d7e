/*
 * Maps a layer's geometry into its superlayer's space, and reads or writes the layer's state
 * through string key paths such as "position.x". Placement is derived from bounds, anchor point,
 * position and transform on each call, so nothing has to be refreshed after a write. Key paths go
 * through one table that pairs a getter with a setter, both passing values as an AnimationValue
 * variant. Scale, rotation and shear are not stored: they are taken out of the matrix by
 * TransformParts and put back into it, so successive writes to them build on one another.
 */
#include <ui/LayerState.h>

#include "TransformParts.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace ui {

// Carries the anchor point to zero, applies the transform there, then moves the result to
// position, so scaling and turning leave the anchor in place. With bounds (0, 0, 100, 50), anchor
// (0.5, 0.5) and position (200, 100), the point (50, 25) lands on (200, 100) and the corner (0, 0)
// on (150, 75). The order matters: moving to position first would scale and turn the position as
// well.
gfx::AffineTransform LayerState::toSuperlayer() const {
    double ax = bounds.origin.x + anchorPoint.x * bounds.size.width;
    double ay = bounds.origin.y + anchorPoint.y * bounds.size.height;
    return gfx::AffineTransform::translation(-ax, -ay).concatenating(transform).concatenating(
        gfx::AffineTransform::translation(position.x, position.y));
}

gfx::Rect LayerState::frame() const {
    gfx::Rect local{bounds.origin, bounds.size};
    // Without a transform the bounds origin cancels out: toSuperlayer() subtracts it and the
    // rectangle starts at it. Scrolling by changing bounds.origin therefore leaves the frame where
    // it was.
    if (transform.isIdentity()) {
        return {position.x - anchorPoint.x * bounds.size.width,
                position.y - anchorPoint.y * bounds.size.height, bounds.size.width, bounds.size.height};
    }
    return toSuperlayer().apply(local);
}

namespace {

// One key path's way in and out of a state. A setter that returns false has left the state
// untouched.
struct Accessor {
    std::function<AnimationValue(const LayerState&)> get;
    std::function<bool(LayerState&, const AnimationValue&)> set;
};

// The variant must hold exactly T, as nothing is converted: a Size offered to a Point member is
// refused. T has to be one of AnimationValue's alternatives, or std::get_if does not compile.
template <class T> bool assign(T& target, const AnimationValue& value) {
    if (const T* v = std::get_if<T>(&value)) {
        target = *v;
        return true;
    }
    return false;
}

// A transform part: read from and written back through the decomposition.
Accessor transformPart(double TransformParts::*part) {
    return {[part](const LayerState& s) -> AnimationValue { return TransformParts::of(s.transform).*part; },
            [part](LayerState& s, const AnimationValue& v) {
                const double* d = std::get_if<double>(&v);
                if (!d)
                    return false;
                // Decomposes the current matrix rather than a remembered one, so the other parts
                // keep what earlier writes gave them.
                auto parts = TransformParts::of(s.transform);
                parts.*part = *d;
                s.transform = parts.transform();
                return true;
            }};
}

template <class T> Accessor field(T LayerState::*member) {
    return {[member](const LayerState& s) -> AnimationValue { return s.*member; },
            [member](LayerState& s, const AnimationValue& v) { return assign(s.*member, v); }};
}

// A double inside a member value, such as position.x.
template <class T> Accessor component(T LayerState::*member, double T::*part) {
    return {[member, part](const LayerState& s) -> AnimationValue { return (s.*member).*part; },
            [member, part](LayerState& s, const AnimationValue& v) { return assign((s.*member).*part, v); }};
}

const std::unordered_map<std::string_view, Accessor>& accessors() {
    // Built once, on the first call, and only read afterwards. The keys are views of string
    // literals, which outlive the table; a key made from a temporary string would dangle.
    static const std::unordered_map<std::string_view, Accessor> table = [] {
        std::unordered_map<std::string_view, Accessor> t;
        t["position"] = field(&LayerState::position);
        t["position.x"] = component(&LayerState::position, &gfx::Point::x);
        t["position.y"] = component(&LayerState::position, &gfx::Point::y);
        // Moving the anchor does not adjust position, so the frame shifts: for a width of 100 at
        // position.x 200, going from 0.5 to 0 moves its left edge from 150 to 200.
        t["anchorPoint"] = field(&LayerState::anchorPoint);
        t["anchorPoint.x"] = component(&LayerState::anchorPoint, &gfx::Point::x);
        t["anchorPoint.y"] = component(&LayerState::anchorPoint, &gfx::Point::y);
        t["bounds"] = field(&LayerState::bounds);
        // Spelled out because component() reaches just a double one level inside a member, while
        // these are a whole Point or Size, or lie two levels down.
        t["bounds.origin"] = {
            [](const LayerState& s) -> AnimationValue { return s.bounds.origin; },
            [](LayerState& s, const AnimationValue& v) { return assign(s.bounds.origin, v); }};
        t["bounds.origin.x"] = {
            [](const LayerState& s) -> AnimationValue { return s.bounds.origin.x; },
            [](LayerState& s, const AnimationValue& v) { return assign(s.bounds.origin.x, v); }};
        t["bounds.origin.y"] = {
            [](const LayerState& s) -> AnimationValue { return s.bounds.origin.y; },
            [](LayerState& s, const AnimationValue& v) { return assign(s.bounds.origin.y, v); }};
        // Resizing keeps position, so the layer grows about its anchor point: with anchor 0.5 and
        // position.x 200, a width going from 100 to 200 moves the left edge from 150 to 100.
        t["bounds.size"] = {[](const LayerState& s) -> AnimationValue { return s.bounds.size; },
                            [](LayerState& s, const AnimationValue& v) { return assign(s.bounds.size, v); }};
        t["bounds.size.width"] = {
            [](const LayerState& s) -> AnimationValue { return s.bounds.size.width; },
            [](LayerState& s, const AnimationValue& v) { return assign(s.bounds.size.width, v); }};
        t["bounds.size.height"] = {
            [](const LayerState& s) -> AnimationValue { return s.bounds.size.height; },
            [](LayerState& s, const AnimationValue& v) { return assign(s.bounds.size.height, v); }};
        t["transform"] = field(&LayerState::transform);
        // Reads the mean of the two scales but writes both alike: scales 2 and 4 read as 3, and
        // writing that 3 back makes them 3 and 3.
        t["transform.scale"] = {[](const LayerState& s) -> AnimationValue {
                                    auto parts = TransformParts::of(s.transform);
                                    return (parts.scaleX + parts.scaleY) / 2;
                                },
                                [](LayerState& s, const AnimationValue& v) {
                                    const double* d = std::get_if<double>(&v);
                                    if (!d)
                                        return false;
                                    auto parts = TransformParts::of(s.transform);
                                    // Shear grows in step with the horizontal scale, so this must
                                    // run before scaleX is overwritten: from scaleX 2 and shear
                                    // 0.5, setting 3 gives shear 0.75. A scaleX of zero leaves
                                    // shear alone, as there is no ratio to take.
                                    if (parts.scaleX != 0)
                                        parts.shear *= *d / parts.scaleX;
                                    parts.scaleX = parts.scaleY = *d;
                                    s.transform = parts.transform();
                                    return true;
                                }};
        t["transform.scale.x"] = transformPart(&TransformParts::scaleX);
        t["transform.scale.y"] = transformPart(&TransformParts::scaleY);
        t["transform.rotation"] = transformPart(&TransformParts::rotation);
        t["transform.rotation.z"] = transformPart(&TransformParts::rotation);
        t["transform.translation.x"] = transformPart(&TransformParts::translationX);
        t["transform.translation.y"] = transformPart(&TransformParts::translationY);
        // Works on tx and ty directly, without decomposing, so the rest of the matrix stays bit
        // for bit the same. The value is a Size, width for x and height for y; a Point is refused.
        t["transform.translation"] = {[](const LayerState& s) -> AnimationValue {
                                          return gfx::Size{s.transform.tx, s.transform.ty};
                                      },
                                      [](LayerState& s, const AnimationValue& v) {
                                          const auto* size = std::get_if<gfx::Size>(&v);
                                          if (!size)
                                              return false;
                                          s.transform.tx = size->width;
                                          s.transform.ty = size->height;
                                          return true;
                                      }};
        t["opacity"] = field(&LayerState::opacity);
        t["backgroundColor"] = field(&LayerState::backgroundColor);
        t["cornerRadius"] = field(&LayerState::cornerRadius);
        t["borderWidth"] = field(&LayerState::borderWidth);
        t["borderColor"] = field(&LayerState::borderColor);
        t["shadowColor"] = field(&LayerState::shadowColor);
        // Stored as given, with no range check; drawShadow clamps it to 0..1 when it works out the
        // shadow's color.
        t["shadowOpacity"] = field(&LayerState::shadowOpacity);
        t["shadowOffset"] = field(&LayerState::shadowOffset);
        t["shadowRadius"] = field(&LayerState::shadowRadius);
        t["fillColor"] = field(&LayerState::fillColor);
        t["strokeColor"] = field(&LayerState::strokeColor);
        t["lineWidth"] = field(&LayerState::lineWidth);
        t["strokeStart"] = field(&LayerState::strokeStart);
        t["strokeEnd"] = field(&LayerState::strokeEnd);
        return t;
    }();
    return table;
}

} // namespace

// Key paths match exactly, and an unknown one gives nullopt. The value is a copy, so later writes
// to the state do not show in it.
std::optional<AnimationValue> LayerState::value(std::string_view keyPath) const {
    auto found = accessors().find(keyPath);
    if (found == accessors().end())
        return std::nullopt;
    return found->second.get(*this);
}

// False means either an unknown key path or a value of the wrong type; value() tells them apart,
// being nullopt just for the first. True says the value was stored, even when it equals the old
// one.
bool LayerState::setValue(std::string_view keyPath, const AnimationValue& value) {
    auto found = accessors().find(keyPath);
    if (found == accessors().end())
        return false;
    return found->second.set(*this, value);
}

} // namespace ui
