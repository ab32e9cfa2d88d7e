#pragma once

#include <ui/Forward.h>
#include <ui/Object.h>

namespace ui {

// A behaviour attached to a view (see View::addInteraction), which owns it.
// Subclasses install what they need on the view (gesture recognisers) when
// they arrive and take it away when they leave. Main thread only.
class Interaction : public Object {
public:
    // The view this interaction is attached to; null when detached.
    View* view() const { return m_view; }

protected:
    virtual void willMoveToView(View* /*view*/) {}
    virtual void didMoveToView(View* /*view*/) {}

private:
    friend class View;
    View* m_view{nullptr};
};

} // namespace ui
