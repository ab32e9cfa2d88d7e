#pragma once

#include <ui/LayoutPriority.h>

#include "LayoutEngine.h"

#include <array>
#include <memory>
#include <vector>

namespace ui {

// A view's constraint state, made on first use.
struct ViewConstraints {
    bool translatesAutoresizingMask{true};
    // Active constraints installed on the view (it owns them).
    std::vector<std::shared_ptr<Constraint>> installed;
    // Indexed by LayoutAxis.
    std::array<LayoutPriority, 2> hugging{LayoutPriority::defaultLow, LayoutPriority::defaultLow};
    std::array<LayoutPriority, 2> compressionResistance{LayoutPriority::defaultHigh,
                                                        LayoutPriority::defaultHigh};
    // The solver of the hierarchy, on its root view.
    std::unique_ptr<LayoutEngine> engine;
};

} // namespace ui
