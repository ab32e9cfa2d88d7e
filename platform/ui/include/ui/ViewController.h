#pragma once

#include <ui/Forward.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/Responder.h>
#include <ui/TraitCollection.h>

#include <gfx/Size.h>
#include <gfx/UserInterfaceStyle.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class ModalPresentation;

// Manages one screen (or one part of it): its view, made on first use, the
// controllers it contains, and the controllers it presents.
//
// Life cycle, in this order:
// - view() makes the view on first use: loadView() (the interface file named
//   interfaceName(), which is className() unless set, else an empty view),
//   then viewDidLoad().
// - Appearing: viewWillAppear → the view is placed in the window with its
//   final frame → viewIsAppearing (at the first layout there; the size is
//   final) → viewDidAppear once any transition has ended. Disappearing:
//   viewWillDisappear → viewDidDisappear. A cancelled transition reverses:
//   viewWillDisappear → viewWillAppear → viewIsAppearing → viewDidAppear.
// - viewWillLayoutSubviews/viewDidLayoutSubviews around the view's own
//   layoutSubviews(); traitCollectionDidChange when the view's traits change.
// Children receive the appearance calls after their parent, while their views
// are inside the parent's; a child whose view enters or leaves the window
// outside such a transition gets its own.
//
// The responder chain runs view → controller → the view's superview (or the
// presenting controller). Main thread only.
class ViewController : public Responder {
public:
    ViewController() = default;
    // Loads the view from the interface file `interfaceName`.
    explicit ViewController(std::string interfaceName) : m_interfaceName(std::move(interfaceName)) {}
    ~ViewController() override;

    // ---- View ---------------------------------------------------------------
    const std::shared_ptr<View>& view();
    const std::shared_ptr<View>& viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded() { view(); }
    // Replaces the view (normally called from loadView()).
    void setView(std::shared_ptr<View> view);

    // The interface file the view comes from: className() unless set.
    std::string interfaceName() const;
    void setInterfaceName(std::string name) { m_interfaceName = std::move(name); }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    // ---- Appearance state ---------------------------------------------------
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };
    AppearanceState appearanceState() const { return m_appearanceState; }
    // Containers call these around moving a child's view in or out of the
    // window: begin sends viewWill(Dis)Appear, end viewDid(Dis)Appear (and,
    // when still due, viewIsAppearing). Calls that would repeat the state are
    // ignored.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    bool isMovingToParent() const { return m_movingToParent; }
    bool isMovingFromParent() const { return m_movingFromParent; }

    // ---- Containment --------------------------------------------------------
    ViewController* parent() const { return m_parent.lock().get(); }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return m_children; }
    // Calls child->willMove(this) first; the caller adds the child's view and
    // then calls child->didMove(this).
    void addChild(std::shared_ptr<ViewController> child);
    // The caller calls willMove(nullptr) and removes the view first; this calls
    // didMove(nullptr).
    void removeFromParent();
    virtual void willMove(ViewController* parent);
    virtual void didMove(ViewController* parent);
    // The nearest navigation controller among this controller and its parents.
    NavigationController* navigationController() const;

    // ---- Presentation -------------------------------------------------------
    // Presents `controller` over the outermost parent of this one. Does
    // nothing (logged) when that controller already presents one, is not in
    // a window, or `controller` is already presented. `completion` runs when
    // the presentation has finished.
    void present(std::shared_ptr<ViewController> controller, bool animated,
                 std::function<void()> completion = {});
    // Dismisses the controller this one presented, or, when it presents
    // nothing, the presentation this one belongs to; controllers presented
    // above the dismissed one go with it. `completion` runs when it has
    // finished (not when an interactive dismissal was cancelled); at once when
    // there is nothing to dismiss. Virtual: a screen may take itself away in
    // its own manner.
    virtual void dismiss(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return m_presented.get(); }
    ViewController* presentingViewController() const { return m_presenting.lock().get(); }

    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_presentationStyle = style; }
    std::weak_ptr<ViewControllerTransitioningDelegate> transitioningDelegate() const {
        return m_transitioningDelegate;
    }
    void setTransitioningDelegate(std::weak_ptr<ViewControllerTransitioningDelegate> delegate) {
        m_transitioningDelegate = std::move(delegate);
    }

    // ---- Size and appearance ------------------------------------------------
    gfx::Size preferredContentSize() const { return m_preferredContentSize; }
    // Tells the parent (preferredContentSizeDidChange) when it changes.
    void setPreferredContentSize(gfx::Size size);
    virtual void preferredContentSizeDidChange(ViewController& /*child*/) {}

    gfx::UserInterfaceStyle overrideUserInterfaceStyle() const { return m_overrideStyle; }
    // Applies to the view and everything below it (and to the view once it
    // is loaded).
    void setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle style);
    TraitCollection traitCollection() const;

    Responder* nextResponder() const override;

    // ---- Hooks --------------------------------------------------------------
    // Subclasses override these and call the base first.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewIsAppearing(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void traitCollectionDidChange(const TraitCollection& /*previous*/) {}

private:
    friend class NavigationController;
    friend class Window;
    friend class ModalPresentation;
    class ViewHooks;

    // Hooks the view calls (layout, window moves, trait changes).
    void viewWillLayout();
    void viewDidLayout();
    void viewWillMoveToWindow(Window* window);
    void viewDidMoveToWindow();

    void sendIsAppearingIfDue();
    std::vector<std::shared_ptr<ViewController>> childrenInView() const;
    ViewController& outermostParent();

    std::string m_interfaceName;
    std::string m_title;
    std::shared_ptr<View> m_view;
    std::shared_ptr<ViewHooks> m_viewHooks;
    bool m_loadingView{false};

    AppearanceState m_appearanceState{AppearanceState::Disappeared};
    bool m_appearanceAnimated{false};
    bool m_isAppearingSent{false};
    // The child's view entered the window without a container managing it.
    bool m_automaticAppearance{false};
    bool m_beingPresented{false};
    bool m_beingDismissed{false};
    bool m_movingToParent{false};
    bool m_movingFromParent{false};

    std::weak_ptr<ViewController> m_parent;
    std::vector<std::shared_ptr<ViewController>> m_children;

    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    std::shared_ptr<ModalPresentation> m_presentation; // on the presented controller
    ModalPresentationStyle m_presentationStyle{ModalPresentationStyle::Automatic};
    std::weak_ptr<ViewControllerTransitioningDelegate> m_transitioningDelegate;

    gfx::Size m_preferredContentSize;
    gfx::UserInterfaceStyle m_overrideStyle{gfx::UserInterfaceStyle::Unspecified};
};

} // namespace ui
