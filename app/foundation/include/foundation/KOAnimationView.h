#pragma once

#include <foundation/AnimationView.h>

#include <string_view>

namespace foundation {

// An animation view whose owner names the animation: a file of a folder of the main bundle, with the
// images of that folder's "images" sub-folder. Main thread only.
class KOAnimationView : public AnimationView {
public:
    using AnimationView::AnimationView;

    // Loads "<folder>/<name>.json" through the shared animation cache and loops it with aspect fill. A
    // missing or unreadable file leaves the view empty; a missing image folder leaves only the images
    // blank. A second call replaces the first animation.
    virtual void play(std::string_view folder, std::string_view name);
    using AnimationView::play;
};

} // namespace foundation
