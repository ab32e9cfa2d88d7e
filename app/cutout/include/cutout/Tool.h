#pragma once

namespace ui {
class PanGestureRecognizer;
}

namespace cutout {

class ToolScreen;

// A cutout tool that changes the mask with one finger (the eraser, repair, lasso, magic and auto tools).
// The screen hands the chosen tool every state change of its one-finger pan; the tool reads the finger
// through `screen` and changes the mask canvas it was made with. Main thread only.
class Tool {
public:
    virtual ~Tool() = default;
    virtual void pan(ui::PanGestureRecognizer& pan, ToolScreen& screen) = 0;
};

} // namespace cutout
