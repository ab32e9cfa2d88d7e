#pragma once

namespace ui {

// Whether an animation's values hold outside its active time.
enum class FillMode {
    Removed,   // neither before nor after
    Forwards,  // the final value holds after the end (while not removed)
    Backwards, // the first value shows before the begin time
    Both,
};

} // namespace ui
