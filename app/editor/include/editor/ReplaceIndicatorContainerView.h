#pragma once

#include <ui/View.h>

namespace editor {

// Holds the replace bubbles over the canvas. Only buttons take touches; everything else, the container
// included, lets them through to the canvas beneath. Main thread.
class ReplaceIndicatorContainerView : public ui::View {
public:
    using ui::View::View;

    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;
};

} // namespace editor
