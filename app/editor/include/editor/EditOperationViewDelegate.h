#pragma once

#include <ui/GestureRecognizer.h>

#include <gfx/Point.h>

namespace editor {

class EditRenderView;

// What the selection frame reports to the editor. Held weakly; every operation does nothing by default.
// Main thread.
class EditOperationViewDelegate {
public:
    virtual ~EditOperationViewDelegate() = default;

    // A tap, or the first event of a pan while nothing is selected, at `point` in the frame's space:
    // the delegate picks a layer there (setTargetView) or none.
    virtual void selectRenderView(gfx::Point /*point*/) {}
    // Every event of a pan that moves the selected layer.
    virtual void didChangeTransformState(EditRenderView* /*view*/, ui::GestureRecognizer::State /*state*/) {}
    // Once, when the last of the running move, pinch, rotation and handle gestures has ended.
    virtual void didEndTransform(EditRenderView* /*view*/) {}
    // After every change of the target and every updateTransform().
    virtual void didChangeTarget(EditRenderView* /*view*/) {}
};

} // namespace editor
