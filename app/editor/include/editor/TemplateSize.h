#pragma once

namespace editor {

// The canvas sizes a template document may ask for: each side 1 to 20 000 points and the aspect
// within 1:100 either way. Anything else (not finite, not positive, huge, a sliver whose aspect
// overflows) is refused.
struct TemplateSize {
    static constexpr double kMinSide = 1;
    static constexpr double kMaxSide = 20'000;
    static constexpr double kMaxAspect = 100;

    static bool isUsable(double width, double height);
};

} // namespace editor
