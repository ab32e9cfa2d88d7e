#pragma once

#include <ui/Animation.h>
#include <ui/TimingFunction.h>

#include <functional>
#include <memory>
#include <string_view>

namespace ui {

// The open animation blocks of View::animate (main thread only). While one is
// open, a view's layer asks it for an action on every property change.
class ViewAnimationContext {
public:
    struct Parameters {
        double duration{0};
        double delay{0};
        TimingFunction timing;
        bool repeat{false};
        bool autoreverse{false};
    };

    static void run(const Parameters& parameters, const std::function<void()>& animations,
                    std::function<void(bool)> completion);
    // The animation for a change of `keyPath` in the innermost open block, or
    // null outside blocks and while animations are disabled.
    static std::shared_ptr<Animation> actionFor(std::string_view keyPath);

    static void withoutAnimation(const std::function<void()>& changes);
    static bool enabled();
    static void setEnabled(bool enabled);
};

} // namespace ui
