#pragma once

#include <ui/View.h>

namespace avatar {

// The style sheet's root view. It covers the whole host screen, so only its subviews take touches: a touch
// on its own empty area goes to whatever lies behind it. Main thread only.
class AvatarListView : public ui::View {
public:
    using ui::View::View;

    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;
};

} // namespace avatar
