#pragma once

#include <gfx/Forward.h>

#include <memory>

namespace home {

// The badge that marks a feature not yet tried: the image "home_try" of the display language's folder
// where that folder has one (its word is written in the picture), else the app's own. Any thread.
struct TryBadge {
    static std::shared_ptr<gfx::Image> image();
};

} // namespace home
