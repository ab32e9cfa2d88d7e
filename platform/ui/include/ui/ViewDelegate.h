#pragma once

#include <ui/Forward.h>

namespace ui {

// The object that manages a view (its controller): it joins the responder
// chain between the view and its superview and hears about layout and window
// changes. Held weakly; every method has a default.
class ViewDelegate {
public:
    virtual ~ViewDelegate() = default;

    virtual Responder* responderForView(const View&) { return nullptr; }
    virtual void viewWillLayoutSubviews(View&) {}
    virtual void viewDidLayoutSubviews(View&) {}
    virtual void viewWillMoveToWindow(View&, Window* /*window*/) {}
    virtual void viewDidMoveToWindow(View&) {}
    virtual void viewTraitCollectionDidChange(View&, const TraitCollection& /*previous*/) {}
};

} // namespace ui
