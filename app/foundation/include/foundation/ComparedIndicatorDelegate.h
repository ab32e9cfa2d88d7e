#pragma once

namespace foundation {

// The comparison screen behind a before/after split: it moves its own picture's split with the
// indicator's. Main thread.
class ComparedIndicatorDelegate {
public:
    virtual ~ComparedIndicatorDelegate() = default;

    // The split was dragged to `progress` (a fraction of the indicator's width; below 0 or above 1 when
    // the finger went past an edge).
    virtual void splitMoved(double progress) = 0;
};

} // namespace foundation
