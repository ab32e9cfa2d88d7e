/*
 * Gives a controller its view, its appearance callbacks and its place in a tree of controllers.
 * The view is made on first request, and a hook object set as its delegate sends layout, window
 * and trait events back here. An appearance change is a begin and an end call around a shared
 * state, and both pass on to the children whose views lie inside this one. A layout pass between
 * the two can already deliver the is-appearing call; otherwise the end call does.
 */
#include <ui/InterfaceRegistry.h>
#include <ui/NavigationController.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/ViewDelegate.h>
#include <ui/Window.h>

#include "ModalPresentation.h"

#include <algorithm>

namespace ui {

// Forwards the view's notifications to its controller without making the
// controller itself a ViewDelegate (whose method names would clash with the
// controller's own hooks).
class ViewController::ViewHooks final : public ViewDelegate {
public:
    explicit ViewHooks(ViewController& controller) : m_controller(controller) {}

    Responder* responderForView(const View&) override { return &m_controller; }
    void viewWillLayoutSubviews(View&) override { m_controller.viewWillLayout(); }
    void viewDidLayoutSubviews(View&) override { m_controller.viewDidLayout(); }
    void viewWillMoveToWindow(View&, Window* window) override { m_controller.viewWillMoveToWindow(window); }
    void viewDidMoveToWindow(View&) override { m_controller.viewDidMoveToWindow(); }
    void viewTraitCollectionDidChange(View&, const TraitCollection& previous) override {
        // An override may drop the controller's last other owner; this reference keeps it alive
        // until the call returns.
        auto keep = m_controller.sharedAs<ViewController>();
        m_controller.traitCollectionDidChange(previous);
    }

private:
    // A bare reference: the controller takes the hooks off the view in its destructor and whenever
    // it swaps views.
    ViewController& m_controller;
};

ViewController::~ViewController() {
    if (m_view)
        m_view->setViewDelegate({});
}

// ---- View ----------------------------------------------------------------------

const std::shared_ptr<View>& ViewController::view() {
    // A call to view() from inside loadView() finds m_loadingView set and returns what is there so
    // far, possibly null, instead of loading again.
    if (!m_view && !m_loadingView) {
        auto keep = sharedAs<ViewController>();
        m_loadingView = true;
        loadView();
        // An override of loadView() may set no view; viewDidLoad() should still find one.
        if (!m_view)
            setView(make<View>());
        m_loadingView = false;
        viewDidLoad();
    }
    return m_view;
}

// Moves the hooks from the old view to the new one; they are made once and reused. Passing null
// leaves the controller without a view, so a later view() loads afresh.
void ViewController::setView(std::shared_ptr<View> view) {
    if (m_view == view)
        return;
    if (m_view)
        m_view->setViewDelegate({});
    m_view = std::move(view);
    if (!m_view)
        return;
    if (!m_viewHooks)
        m_viewHooks = std::make_shared<ViewHooks>(*this);
    m_view->setViewDelegate(m_viewHooks);
    // A style chosen before the view existed was only stored, and reaches the view here.
    if (m_overrideStyle != gfx::UserInterfaceStyle::Unspecified)
        m_view->setOverrideUserInterfaceStyle(m_overrideStyle);
}

std::string ViewController::interfaceName() const {
    return m_interfaceName.empty() ? className() : m_interfaceName;
}

void ViewController::loadView() {
    // A missing interface leaves the plain empty view.
    auto view = InterfaceRegistry::shared().loadView(interfaceName(), this);
    setView(view ? std::move(view) : make<View>());
}

// ---- Appearance ------------------------------------------------------------------

std::vector<std::shared_ptr<ViewController>> ViewController::childrenInView() const {
    // The result holds its own shared pointers, so callers can loop over it while callbacks add or
    // remove children.
    std::vector<std::shared_ptr<ViewController>> result;
    if (!m_view)
        return result;
    for (auto& child : m_children) {
        // Reads m_view directly, since view() would load the view of a child that was never shown.
        if (child->m_view && child->m_view->isDescendant(*m_view))
            result.push_back(child);
    }
    return result;
}

// Asking for the direction already under way or reached does nothing, children included. The
// opposite direction is accepted midway: from Appearing, a begin with false sends
// viewWillDisappear(), and the end call then sends viewDidDisappear() with no viewDidAppear()
// between.
void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    auto keep = sharedAs<ViewController>();
    if (isAppearing) {
        if (m_appearanceState == AppearanceState::Appearing || m_appearanceState == AppearanceState::Appeared)
            return;
        // Its children are found through the view, so it must exist first.
        view();
        // Set ahead of the hook, so a nested begin in the same direction returns at once.
        m_appearanceState = AppearanceState::Appearing;
        m_appearanceAnimated = animated;
        m_isAppearingSent = false;
        viewWillAppear(animated);
    } else {
        if (m_appearanceState == AppearanceState::Disappearing ||
            m_appearanceState == AppearanceState::Disappeared)
            return;
        m_appearanceState = AppearanceState::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    // Looked up after the hook has run, so children it put into the view are included.
    for (auto& child : childrenInView())
        child->beginAppearanceTransition(isAppearing, animated);
}

// Runs on every layout pass and at the end of an appearance; m_isAppearingSent limits it to one
// call per appearance. Children are visited even when nothing is due here, as one may be appearing
// on its own.
void ViewController::sendIsAppearingIfDue() {
    if (m_appearanceState == AppearanceState::Appearing && !m_isAppearingSent && m_view && m_view->window()) {
        m_isAppearingSent = true;
        viewIsAppearing(m_appearanceAnimated);
    }
    for (auto& child : childrenInView())
        child->sendIsAppearingIfDue();
}

void ViewController::endAppearanceTransition() {
    auto keep = sharedAs<ViewController>();
    if (m_appearanceState == AppearanceState::Appearing) {
        // Must come before the state becomes Appeared, because the check inside asks for
        // Appearing.
        sendIsAppearingIfDue();
        if (!m_isAppearingSent) {
            // Shown without ever joining a window (an animator that did not
            // add the view): still keep the documented order.
            m_isAppearingSent = true;
            viewIsAppearing(m_appearanceAnimated);
        }
        m_appearanceState = AppearanceState::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearanceState == AppearanceState::Disappearing) {
        m_appearanceState = AppearanceState::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        return;
    }
    for (auto& child : childrenInView())
        child->endAppearanceTransition();
}

void ViewController::viewWillLayout() {
    auto keep = sharedAs<ViewController>();
    sendIsAppearingIfDue();
    viewWillLayoutSubviews();
}

void ViewController::viewDidLayout() {
    auto keep = sharedAs<ViewController>();
    viewDidLayoutSubviews();
}

void ViewController::viewWillMoveToWindow(Window* window) {
    auto parent = m_parent.lock();
    // While the parent is itself in transition, its begin and end calls reach this child, so only
    // a settled, shown parent counts. A child whose container already began a transition is
    // Appearing or Disappearing and matches neither branch below.
    if (!parent || parent->m_appearanceState != AppearanceState::Appeared)
        return;
    // A child view moved in or out of a shown parent by hand: nobody manages
    // its appearance, so it does so itself.
    if (window && m_appearanceState == AppearanceState::Disappeared) {
        // Tells viewDidMoveToWindow() that this move began the transition and has to end it.
        m_automaticAppearance = true;
        beginAppearanceTransition(true, false);
    } else if (!window && m_appearanceState == AppearanceState::Appeared) {
        m_automaticAppearance = true;
        beginAppearanceTransition(false, false);
    }
}

void ViewController::viewDidMoveToWindow() {
    if (!m_automaticAppearance)
        return;
    // Cleared first, so that a hook moving the view again starts from a clean flag.
    m_automaticAppearance = false;
    endAppearanceTransition();
}

// ---- Containment -----------------------------------------------------------------

void ViewController::addChild(std::shared_ptr<ViewController> child) {
    if (!child || child.get() == this)
        return;
    if (child->parent() == this)
        return;
    if (child->parent())
        child->removeFromParent();
    // Stays set until didMove() is called with a parent. That call is not made here, whereas
    // removeFromParent() makes its own didMove(nullptr).
    child->m_movingToParent = true;
    child->willMove(this);
    m_children.push_back(child);
    // The parent owns its children and they point back weakly, so the two do not keep each other
    // alive.
    child->m_parent = sharedAs<ViewController>();
}

void ViewController::removeFromParent() {
    auto parent = m_parent.lock();
    if (!parent)
        return;
    // The parent's list may hold the last reference, and the erase below would then destroy this
    // controller midway.
    auto keep = sharedAs<ViewController>();
    m_movingFromParent = true;
    std::erase(parent->m_children, keep);
    m_parent.reset();
    didMove(nullptr);
}

void ViewController::willMove(ViewController* /*parent*/) {}

// Overrides need to call this, or the moving flags stay set.
void ViewController::didMove(ViewController* parent) {
    if (parent)
        m_movingToParent = false;
    else
        m_movingFromParent = false;
}

NavigationController* ViewController::navigationController() const {
    // Starts at the parent, so a navigation controller gets an enclosing one, not itself.
    for (auto* controller = parent(); controller; controller = controller->parent()) {
        if (auto* navigation = dynamic_cast<NavigationController*>(controller))
            return navigation;
    }
    return nullptr;
}

ViewController& ViewController::outermostParent() {
    ViewController* controller = this;
    while (auto* up = controller->parent())
        controller = up;
    return *controller;
}

// ---- Presentation -----------------------------------------------------------------

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
    ModalPresentation::present(*this, std::move(controller), animated, std::move(completion));
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    ModalPresentation::dismiss(*this, animated, std::move(completion));
}

// ---- Size and appearance -----------------------------------------------------------

void ViewController::setPreferredContentSize(gfx::Size size) {
    if (m_preferredContentSize == size)
        return;
    // Stored before the parent is told, so it reads the new size.
    m_preferredContentSize = size;
    if (auto* up = parent())
        up->preferredContentSizeDidChange(*this);
}

void ViewController::setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle style) {
    m_overrideStyle = style;
    if (m_view)
        m_view->setOverrideUserInterfaceStyle(style);
}

// Does not load the view: without one, only the override style is filled in.
TraitCollection ViewController::traitCollection() const {
    if (m_view)
        return m_view->traitCollection();
    TraitCollection traits;
    traits.userInterfaceStyle = m_overrideStyle;
    return traits;
}

// The presenting controller comes next only when the view has no superview.
Responder* ViewController::nextResponder() const {
    if (m_view && m_view->superview())
        return m_view->superview();
    if (auto presenting = m_presenting.lock())
        return presenting.get();
    return nullptr;
}

} // namespace ui
