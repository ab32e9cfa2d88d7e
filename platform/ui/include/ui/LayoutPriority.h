#pragma once

#include <compare>

namespace ui {

// How much a constraint matters, from 1 to 1000. Required (1000) constraints
// must hold; lower ones hold as far as the higher ones let them, a higher
// priority always winning over any number of lower ones.
struct LayoutPriority {
    double value{1000};

    constexpr LayoutPriority() = default;
    constexpr LayoutPriority(double value) : value(value) {}

    static const LayoutPriority required;
    static const LayoutPriority defaultHigh;
    static const LayoutPriority defaultLow;

    constexpr bool isRequired() const { return value >= 1000; }
    constexpr auto operator<=>(const LayoutPriority&) const = default;
};

inline constexpr LayoutPriority LayoutPriority::required{1000};
inline constexpr LayoutPriority LayoutPriority::defaultHigh{750};
inline constexpr LayoutPriority LayoutPriority::defaultLow{250};

} // namespace ui
