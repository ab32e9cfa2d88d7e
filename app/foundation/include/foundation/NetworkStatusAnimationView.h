#pragma once

#include <foundation/AnimationView.h>

#include <string_view>

namespace foundation {

// The looping animation of the network status page, fitted whole inside its bounds.
class NetworkStatusAnimationView : public AnimationView {
public:
    using AnimationView::AnimationView;

    // Loads the animation `name` of the main bundle's "Network" folder (through the shared cache) and
    // loops it; a name without a file leaves the view empty.
    void playAnimation(std::string_view name);
};

} // namespace foundation
