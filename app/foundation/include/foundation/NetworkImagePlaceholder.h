#pragma once

#include <foundation/AnimationView.h>

namespace foundation {

// The looping animation a network image view shows while it has no picture: "placeholder" from the
// "Placeholder" folder, or "PlaceholderDark" in the dark style, reloaded when the style changes. Plays
// while visible, stops while hidden, draws nothing while out of a window, and is drawn at the
// animation's own small size and stretched, so a screen full of placeholders stays cheap. Main thread
// only.
class NetworkImagePlaceholder : public AnimationView {
public:
    using AnimationView::AnimationView;

    // The folder the animation is read from in this style.
    static const char* folder(gfx::UserInterfaceStyle style);

protected:
    void setupUI() override;
    // Loads the animation of the current style through the shared cache and starts it looping.
    virtual void loadPlaceholderAnimation();
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
};

} // namespace foundation
