#include <ui/InterfaceRegistry.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/ViewControllerAnimatedTransitioning.h>
#include <ui/ViewControllerInteractiveTransitioning.h>
#include <ui/ViewControllerTransitionContext.h>
#include <ui/ViewControllerTransitioningDelegate.h>
#include <ui/ViewDelegate.h>
#include <ui/Window.h>

#include "CoverVerticalAnimator.h"

#include <core/Logger.h>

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
        auto keep = m_controller.sharedAs<ViewController>();
        m_controller.traitCollectionDidChange(previous);
    }

private:
    ViewController& m_controller;
};

// The state of one presentation, kept by the presented controller.
struct ViewController::Presentation {
    ModalPresentationStyle style{ModalPresentationStyle::FullScreen};
    // Where the presenter's view was before a full-screen presentation took
    // it out of the window.
    std::weak_ptr<View> presenterSuperview;
    size_t presenterIndex{0};
    bool presenterRemoved{false};
    // The transition under way, if any.
    std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
    std::shared_ptr<ViewControllerInteractiveTransitioning> interaction;
    std::shared_ptr<ViewControllerTransitionContext> context;
};

ViewController::~ViewController() {
    if (m_view)
        m_view->setViewDelegate({});
}

// ---- View ----------------------------------------------------------------------

const std::shared_ptr<View>& ViewController::view() {
    if (!m_view && !m_loadingView) {
        auto keep = sharedAs<ViewController>();
        m_loadingView = true;
        loadView();
        if (!m_view)
            setView(make<View>());
        m_loadingView = false;
        viewDidLoad();
    }
    return m_view;
}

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
    std::vector<std::shared_ptr<ViewController>> result;
    if (!m_view)
        return result;
    for (auto& child : m_children) {
        if (child->m_view && child->m_view->isDescendant(*m_view))
            result.push_back(child);
    }
    return result;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    auto keep = sharedAs<ViewController>();
    if (isAppearing) {
        if (m_appearanceState == AppearanceState::Appearing || m_appearanceState == AppearanceState::Appeared)
            return;
        // Its children are found through the view, so it must exist first.
        view();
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
    for (auto& child : childrenInView())
        child->beginAppearanceTransition(isAppearing, animated);
}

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
    if (!parent || parent->m_appearanceState != AppearanceState::Appeared)
        return;
    // A child view moved in or out of a shown parent by hand: nobody manages
    // its appearance, so it does so itself.
    if (window && m_appearanceState == AppearanceState::Disappeared) {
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
    child->m_movingToParent = true;
    child->willMove(this);
    m_children.push_back(child);
    child->m_parent = sharedAs<ViewController>();
}

void ViewController::removeFromParent() {
    auto parent = m_parent.lock();
    if (!parent)
        return;
    auto keep = sharedAs<ViewController>();
    m_movingFromParent = true;
    std::erase(parent->m_children, keep);
    m_parent.reset();
    didMove(nullptr);
}

void ViewController::willMove(ViewController* /*parent*/) {}

void ViewController::didMove(ViewController* parent) {
    if (parent)
        m_movingToParent = false;
    else
        m_movingFromParent = false;
}

NavigationController* ViewController::navigationController() const {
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

namespace {

ModalPresentationStyle resolved(ModalPresentationStyle style) {
    return style == ModalPresentationStyle::Automatic ? ModalPresentationStyle::PageSheet : style;
}

// A sheet leaves a strip of the presenter visible above it.
constexpr double sheetTopGap = 10;

gfx::Rect presentedFrame(ModalPresentationStyle style, const View& container) {
    gfx::Rect bounds = container.bounds();
    if (style != ModalPresentationStyle::PageSheet)
        return bounds;
    double top = container.safeAreaInsets().top + sheetTopGap;
    return {bounds.minX(), bounds.minY() + top, bounds.width(), std::max(0.0, bounds.height() - top)};
}

} // namespace

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
    if (!controller || controller.get() == this)
        return;
    ViewController& presenter = outermostParent();
    if (presenter.m_presented) {
        core::Logger::error("present: " + presenter.className() + " already presents " +
                            presenter.m_presented->className());
        return;
    }
    if (controller->m_presentation || controller->parent()) {
        core::Logger::error("present: " + controller->className() + " is already shown elsewhere");
        return;
    }
    Window* window = presenter.m_view ? presenter.m_view->window() : nullptr;
    if (!window) {
        core::Logger::error("present: " + presenter.className() + " is not in a window");
        return;
    }

    auto presenterPointer = presenter.sharedAs<ViewController>();
    auto container = window->sharedAs<View>();
    auto presentation = std::make_shared<Presentation>();
    presentation->style = resolved(controller->m_presentationStyle);
    controller->m_presentation = presentation;
    controller->m_presenting = presenterPointer;
    presenter.m_presented = controller;
    controller->m_beingPresented = true;
    bool covers = presentation->style == ModalPresentationStyle::FullScreen;

    std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
    if (auto delegate = controller->m_transitioningDelegate.lock())
        animator = delegate->animationControllerForPresented(*controller, presenter, *this);
    if (!animator)
        animator = std::make_shared<CoverVerticalAnimator>(true);
    presentation->animator = animator;

    auto& presentedView = controller->view();
    if (covers)
        presenter.beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    gfx::Rect presenterFrame = presenter.m_view->convert(presenter.m_view->bounds(), container.get());
    gfx::Rect finalFrame = presentedFrame(presentation->style, *container);
    if (presentation->style == ModalPresentationStyle::PageSheet) {
        presentedView->layer()->setCornerRadius(10);
        presentedView->setClipsToBounds(true);
    }

    std::weak_ptr<ViewController> weakPresented = controller;
    auto onComplete = [weakPresented, completion = std::move(completion)](bool didComplete) {
        auto presented = weakPresented.lock();
        if (!presented)
            return;
        presented->finishPresentation(didComplete);
        if (didComplete && completion)
            completion();
    };
    presentation->context = std::make_shared<ViewControllerTransitionContext>(
        ViewControllerTransitionContext::Setup{container,
                                               presenterPointer,
                                               controller,
                                               presenterFrame,
                                               presenterFrame,
                                               {},
                                               finalFrame,
                                               animated,
                                               std::move(onComplete)});
    auto context = presentation->context;
    if (animated) {
        animator->animateTransition(context);
        return;
    }
    View::performWithoutAnimation([&] { presentedView->setFrame(finalFrame); });
    container->addSubview(presentedView);
    presentedView->setNeedsLayout();
    presentedView->layoutIfNeeded();
    context->completeTransition(true);
}

void ViewController::finishPresentation(bool completed) {
    auto keep = sharedAs<ViewController>();
    auto presentation = m_presentation;
    auto presenter = m_presenting.lock();
    if (!presentation || !presenter)
        return;
    auto animator = std::move(presentation->animator);
    presentation->interaction.reset();
    presentation->context.reset();
    bool covers = presentation->style == ModalPresentationStyle::FullScreen;
    m_beingPresented = false;
    if (completed) {
        if (covers && presenter->m_view && presenter->m_view->superview()) {
            auto& presenterView = presenter->m_view;
            View* superview = presenterView->superview();
            const auto& siblings = superview->subviews();
            auto at = std::find(siblings.begin(), siblings.end(), presenterView);
            presentation->presenterSuperview = superview->sharedAs<View>();
            presentation->presenterIndex = size_t(at - siblings.begin());
            presentation->presenterRemoved = true;
            presenterView->removeFromSuperview();
        }
        if (covers)
            presenter->endAppearanceTransition();
        endAppearanceTransition();
    } else {
        // A cancelled presentation leaves everything as it was.
        beginAppearanceTransition(false, false);
        if (m_view)
            m_view->removeFromSuperview();
        m_presentation.reset();
        m_presenting.reset();
        presenter->m_presented.reset();
        if (covers) {
            presenter->beginAppearanceTransition(true, false);
            presenter->endAppearanceTransition();
        }
        endAppearanceTransition();
    }
    if (animator)
        animator->animationEnded(completed);
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    auto keep = sharedAs<ViewController>();
    ViewController& self = outermostParent();
    std::shared_ptr<ViewController> presenter;
    std::shared_ptr<ViewController> presented;
    if (self.m_presented) {
        presenter = self.sharedAs<ViewController>();
        presented = self.m_presented;
    } else if (auto presenting = self.m_presenting.lock()) {
        presenter = presenting;
        presented = self.sharedAs<ViewController>();
    } else {
        if (completion)
            completion();
        return;
    }
    auto presentation = presented->m_presentation;
    if (!presentation || presentation->context) {
        core::Logger::error("dismiss: " + presented->className() + " is in a transition");
        return;
    }
    // Controllers presented above this one leave with it, at once.
    if (presented->m_presented)
        presented->dismiss(false);

    Window* window = presented->m_view ? presented->m_view->window() : nullptr;
    std::shared_ptr<View> container = window ? window->sharedAs<View>() : nullptr;
    if (!container && presented->m_view && presented->m_view->superview())
        container = presented->m_view->superview()->sharedAs<View>();
    if (!container)
        container = presented->view();
    bool covers = presentation->style == ModalPresentationStyle::FullScreen;

    presented->m_beingDismissed = true;
    presented->beginAppearanceTransition(false, animated);
    if (covers && presentation->presenterRemoved && presenter->m_view) {
        // The presenter comes back beneath, in its old place.
        presentation->presenterRemoved = false;
        auto superview = presentation->presenterSuperview.lock();
        if (!superview)
            superview = container;
        auto& presenterView = presenter->m_view;
        if (presented->m_view && presented->m_view->superview() == superview.get())
            superview->insertSubview(presenterView, *presented->m_view, false);
        else
            superview->insertSubview(presenterView, presentation->presenterIndex);
        presenter->beginAppearanceTransition(true, animated);
        presenterView->setNeedsLayout();
        presenterView->layoutIfNeeded();
    } else if (covers) {
        presenter->beginAppearanceTransition(true, animated);
    }

    std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
    std::shared_ptr<ViewControllerInteractiveTransitioning> interaction;
    auto delegate = presented->m_transitioningDelegate.lock();
    if (delegate)
        animator = delegate->animationControllerForDismissed(*presented);
    if (!animator)
        animator = std::make_shared<CoverVerticalAnimator>(false);
    if (delegate && animated)
        interaction = delegate->interactionControllerForDismissal(*animator);
    presentation->animator = animator;
    presentation->interaction = interaction;

    gfx::Rect presentedFrameNow = presented->m_view ? presented->m_view->frame() : gfx::Rect{};
    gfx::Rect presenterFrame = presenter->m_view && presenter->m_view->superview()
                                   ? presenter->m_view->convert(presenter->m_view->bounds(), container.get())
                                   : container->bounds();
    std::weak_ptr<ViewController> weakPresented = presented;
    std::weak_ptr<ViewController> weakPresenter = presenter;
    auto onComplete = [weakPresented, weakPresenter, covers,
                       completion = std::move(completion)](bool didComplete) {
        auto presented = weakPresented.lock();
        auto presenter = weakPresenter.lock();
        if (!presented)
            return;
        auto presentation = presented->m_presentation;
        auto animator = presentation ? std::move(presentation->animator) : nullptr;
        if (presentation) {
            presentation->interaction.reset();
            presentation->context.reset();
        }
        presented->m_beingDismissed = false;
        if (didComplete) {
            if (presented->m_view)
                presented->m_view->removeFromSuperview();
            presented->endAppearanceTransition();
            presented->m_presentation.reset();
            presented->m_presenting.reset();
            if (presenter) {
                presenter->m_presented.reset();
                if (covers)
                    presenter->endAppearanceTransition();
            }
        } else {
            // Cancelled: the presented screen stays, the presenter goes away again.
            presented->beginAppearanceTransition(true, false);
            if (covers && presenter && presenter->m_view && presentation) {
                presenter->beginAppearanceTransition(false, false);
                if (View* superview = presenter->m_view->superview()) {
                    const auto& siblings = superview->subviews();
                    auto at = std::find(siblings.begin(), siblings.end(), presenter->m_view);
                    presentation->presenterSuperview = superview->sharedAs<View>();
                    presentation->presenterIndex = size_t(at - siblings.begin());
                    presentation->presenterRemoved = true;
                    presenter->m_view->removeFromSuperview();
                }
                presenter->endAppearanceTransition();
            }
            presented->endAppearanceTransition();
        }
        if (animator)
            animator->animationEnded(didComplete);
        if (didComplete && completion)
            completion();
    };
    presentation->context = std::make_shared<ViewControllerTransitionContext>(
        ViewControllerTransitionContext::Setup{container,
                                               presented,
                                               presenter,
                                               presentedFrameNow,
                                               {},
                                               presenterFrame,
                                               presenterFrame,
                                               animated,
                                               std::move(onComplete)});
    auto context = presentation->context;
    if (interaction) {
        context->setInteractive(true);
        interaction->startInteractiveTransition(context, *animator);
    } else if (animated) {
        animator->animateTransition(context);
    } else {
        context->completeTransition(true);
    }
}

// ---- Size and appearance -----------------------------------------------------------

void ViewController::setPreferredContentSize(gfx::Size size) {
    if (m_preferredContentSize == size)
        return;
    m_preferredContentSize = size;
    if (auto* up = parent())
        up->preferredContentSizeDidChange(*this);
}

void ViewController::setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle style) {
    m_overrideStyle = style;
    if (m_view)
        m_view->setOverrideUserInterfaceStyle(style);
}

TraitCollection ViewController::traitCollection() const {
    if (m_view)
        return m_view->traitCollection();
    TraitCollection traits;
    traits.userInterfaceStyle = m_overrideStyle;
    return traits;
}

Responder* ViewController::nextResponder() const {
    if (m_view && m_view->superview())
        return m_view->superview();
    if (auto presenting = m_presenting.lock())
        return presenting.get();
    return nullptr;
}

} // namespace ui
