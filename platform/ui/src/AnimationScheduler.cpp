/*
 * Ends layer animations from a single run-loop timer. watch registers a layer, and reschedule sets
 * the timer from the animations not yet stopped. When it goes off, fire finishes what has ended,
 * reschedules, and runs the collected completions last.
 */
#include "AnimationScheduler.h"

#include <ui/Layer.h>

#include <core/RunLoop.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ui {

AnimationScheduler& AnimationScheduler::shared() {
    static AnimationScheduler* scheduler = new AnimationScheduler; // lives as long as the run loop
    return *scheduler;
}

void AnimationScheduler::watch(const std::shared_ptr<Layer>& layer) {
    bool known = std::any_of(m_layers.begin(), m_layers.end(),
                             [&](const std::weak_ptr<Layer>& w) { return w.lock() == layer; });
    // A layer already known may have gained an animation, so the deadline is recomputed in either
    // case.
    if (!known)
        m_layers.push_back(layer);
    reschedule();
}

void AnimationScheduler::reschedule() {
    double next = std::numeric_limits<double>::infinity();
    std::erase_if(m_layers, [&](const std::weak_ptr<Layer>& weak) {
        auto layer = weak.lock();
        // Dead and idle layers are dropped here. A layer with just stopped animations stays but
        // sets no deadline.
        if (!layer || layer->m_animations.empty())
            return true;
        for (const auto& running : layer->m_animations) {
            if (!running.stopped)
                next = std::min(next, running.animation->endTime());
        }
        return false;
    });
    auto& loop = core::RunLoop::main();
    // An unchanged deadline keeps the pending timer.
    if (m_scheduled && next == m_deadline)
        return;
    if (m_scheduled) {
        loop.cancelScheduled(m_scheduled);
        m_scheduled = 0;
    }
    if (std::isfinite(next)) {
        m_deadline = next;
        m_scheduled = loop.schedule(next, [this] {
            // Cleared first, so that the reschedule inside fire sees no pending timer and does not
            // cancel the one now running.
            m_scheduled = 0;
            fire();
        });
    }
}

// Also true when nothing is running.
bool AnimationScheduler::everyRunning(double time, const std::function<bool(const Layer&)>& test) const {
    return std::all_of(m_layers.begin(), m_layers.end(), [&](const std::weak_ptr<Layer>& weak) {
        auto layer = weak.lock();
        if (!layer)
            return true;
        const bool running =
            std::any_of(layer->m_animations.begin(), layer->m_animations.end(),
                        [&](const auto& r) { return !r.stopped && r.animation->endTime() > time; });
        if (!running)
            return true;
        // Inside a mask, the layer masked shows it.
        const Layer* shown = layer.get();
        for (const Layer* l = shown; l;) {
            // The climb goes on from the owner, so a mask nested within another mask resolves to
            // the outermost layer masked.
            if (l->m_maskOwner) {
                shown = l->m_maskOwner;
                l = shown;
            } else {
                l = l->m_superlayer;
            }
        }
        return test(*shown);
    });
}

void AnimationScheduler::fire() {
    double now = core::RunLoop::main().now();
    std::vector<std::function<void()>> callbacks;
    // A copy, so that m_layers may change during the loop.
    auto layers = m_layers;
    for (const auto& weak : layers) {
        if (auto layer = weak.lock()) {
            auto finished = layer->finishAnimations(now);
            callbacks.insert(callbacks.end(), std::make_move_iterator(finished.begin()),
                             std::make_move_iterator(finished.end()));
        }
    }
    // Done before the callbacks, which may start animations or release layers and so change the
    // list again.
    reschedule();
    for (auto& callback : callbacks)
        callback();
}

} // namespace ui
