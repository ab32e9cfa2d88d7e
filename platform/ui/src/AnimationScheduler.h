#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Layer;

// Finishes layer animations on time: keeps one run-loop deadline at the
// earliest unfinished end among the layers it watches, and at that moment
// stops the animations that ended (so their completions run in the timer
// phase of the turn in which the clock passes their end). Main thread only.
class AnimationScheduler {
public:
    static AnimationScheduler& shared();

    // Watches `layer` from now on (until it has no animations left).
    void watch(const std::shared_ptr<Layer>& layer);
    // Recomputes the deadline after animations were added or removed.
    void reschedule();
    // Whether `test` holds for every layer watched with an animation running at `time` (a mask standing for
    // the layer it masks, which shows the animation).
    bool everyRunning(double time, const std::function<bool(const Layer&)>& test) const;

private:
    void fire();

    std::vector<std::weak_ptr<Layer>> m_layers;
    std::uint64_t m_scheduled{0};
    double m_deadline{0};
};

} // namespace ui
