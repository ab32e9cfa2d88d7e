/*
 * Does arithmetic on animated values: numbers, points, sizes, rects, transforms and colours.
 * combine applies a function of two numbers to each pair of components, and interpolate, addValues
 * and subtractValues supply that function. Transforms are split into translation, rotation, scale
 * and shear and rebuilt afterwards; adding and subtracting treat them separately because their
 * scales multiply.
 */
#include <ui/AnimationValue.h>

#include "TransformParts.h"

namespace ui {

namespace {

// The fraction is not clamped: lerp(0, 10, 2.5) gives 25, which cumulative animations rely on to
// carry on past the end value.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Joins several lambdas into one visitor, so that std::visit picks the one matching the type held.
template <class... F> struct Overload : F... { using F::operator()...; };
// Lets the template arguments be deduced from the lambdas, whose types cannot be written out.
template <class... F> Overload(F...) -> Overload<F...>;

// Applies `op` to two values of the same alternative, component by component.
template <class Op> AnimationValue combine(const AnimationValue& x, const AnimationValue& y, Op op) {
    // Different kinds have no common components, so the first value comes back unchanged. Past
    // this check std::get on y cannot throw.
    if (x.index() != y.index())
        return x;
    return std::visit(Overload{
                          [&](double a) -> AnimationValue { return op(a, std::get<double>(y)); },
                          [&](gfx::Point a) -> AnimationValue {
                              auto b = std::get<gfx::Point>(y);
                              return gfx::Point{op(a.x, b.x), op(a.y, b.y)};
                          },
                          [&](gfx::Size a) -> AnimationValue {
                              auto b = std::get<gfx::Size>(y);
                              return gfx::Size{op(a.width, b.width), op(a.height, b.height)};
                          },
                          [&](const gfx::Rect& a) -> AnimationValue {
                              const auto& b = std::get<gfx::Rect>(y);
                              return gfx::Rect{op(a.origin.x, b.origin.x), op(a.origin.y, b.origin.y),
                                               op(a.size.width, b.size.width),
                                               op(a.size.height, b.size.height)};
                          },
                          [&](const gfx::AffineTransform& a) -> AnimationValue {
                              // Blending the parts keeps a turn rigid: halfway from 0 to 90
                              // degrees is 45 degrees at full scale, where averaging the matrix
                              // entries would shrink it to about 0.71.
                              auto p = TransformParts::of(a);
                              auto q = TransformParts::of(std::get<gfx::AffineTransform>(y));
                              TransformParts r;
                              r.translationX = op(p.translationX, q.translationX);
                              r.translationY = op(p.translationY, q.translationY);
                              r.rotation = op(p.rotation, q.rotation);
                              r.scaleX = op(p.scaleX, q.scaleX);
                              r.scaleY = op(p.scaleY, q.scaleY);
                              r.shear = op(p.shear, q.shear);
                              return r.transform();
                          },
                          [&](const gfx::Color& a) -> AnimationValue {
                              auto p = a.components();
                              auto q = std::get<gfx::Color>(y).components();
                              return gfx::Color::rgb(op(p.red, q.red), op(p.green, q.green),
                                                     op(p.blue, q.blue), op(p.alpha, q.alpha));
                          },
                      },
                      x);
}

} // namespace

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double fraction) {
    // Kinds that cannot be blended switch over at the midpoint.
    if (from.index() != to.index())
        return fraction < 0.5 ? from : to;
    return combine(from, to, [fraction](double a, double b) { return lerp(a, b, fraction); });
}

AnimationValue addValues(const AnimationValue& a, const AnimationValue& b) {
    if (std::holds_alternative<gfx::AffineTransform>(a) && std::holds_alternative<gfx::AffineTransform>(b)) {
        // Scales compose by multiplication; everything else adds.
        auto p = TransformParts::of(std::get<gfx::AffineTransform>(a));
        auto q = TransformParts::of(std::get<gfx::AffineTransform>(b));
        p.translationX += q.translationX;
        p.translationY += q.translationY;
        p.rotation += q.rotation;
        // A scale of 1 is neutral here: 2 combined with 1.5 gives 3, and adding the identity
        // leaves the scale as it was.
        p.scaleX *= q.scaleX;
        p.scaleY *= q.scaleY;
        p.shear += q.shear;
        return p.transform();
    }
    return combine(a, b, [](double x, double y) { return x + y; });
}

// Undoes addValues: a scale of 3 less one of 1.5 gives 2. BasicAnimation uses it to find the start
// from to and by.
AnimationValue subtractValues(const AnimationValue& a, const AnimationValue& b) {
    if (std::holds_alternative<gfx::AffineTransform>(a) && std::holds_alternative<gfx::AffineTransform>(b)) {
        auto p = TransformParts::of(std::get<gfx::AffineTransform>(a));
        auto q = TransformParts::of(std::get<gfx::AffineTransform>(b));
        p.translationX -= q.translationX;
        p.translationY -= q.translationY;
        p.rotation -= q.rotation;
        // Dividing by a zero scale is impossible, so the result takes the neutral 1.
        p.scaleX = q.scaleX == 0 ? 1 : p.scaleX / q.scaleX;
        p.scaleY = q.scaleY == 0 ? 1 : p.scaleY / q.scaleY;
        p.shear -= q.shear;
        return p.transform();
    }
    return combine(a, b, [](double x, double y) { return x - y; });
}

} // namespace ui
