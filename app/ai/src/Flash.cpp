/*
 * Blinks a view by fading its layer's opacity, then clears the layer's animations and calls the
 * completion.
 */
#include <ai/Flash.h>

#include <ui/BasicAnimation.h>
#include <ui/Layer.h>
#include <ui/TimingFunction.h>
#include <ui/Transaction.h>
#include <ui/View.h>

#include <algorithm>
#include <memory>

namespace ai {

void flash(ui::View& view, int repeatCount, double duration, std::function<void()> completion) {
    // A count of zero or less becomes one pass, which also keeps the divisor below from being
    // zero.
    const int passes = std::max(repeatCount, 1);
    // Held weakly, so a pending blink does not keep the layer alive.
    std::weak_ptr<ui::Layer> layer = view.layer();
    ui::Transaction::begin();
    ui::Transaction::setCompletionBlock([layer, completion = std::move(completion)] {
        if (auto alive = layer.lock())
            alive->removeAllAnimations();
        if (completion)
            completion();
    });
    ui::BasicAnimation blink("opacity");
    blink.setFromValue(1.0);
    blink.setToValue(0.3);
    // A duration of 0.5 over 2 passes gives 0.25 for each fade down; the reverse fade comes on
    // top.
    blink.setDuration(duration / passes);
    blink.setTimingFunction(ui::TimingFunction::linear());
    blink.setAutoreverses(true);
    blink.setRepeatCount(passes);
    view.layer()->addAnimation(blink, "opacity");
    ui::Transaction::commit();
}

} // namespace ai
