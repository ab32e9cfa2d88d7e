/*
 * Takes a modal screen from the checks before it is shown to the clean-up after it leaves. present
 * links the two controllers, builds a transition context and hands it to runTransition; dismiss
 * does the same in the other direction. The context's completion closure leads to finishPresenting
 * or finishDismissing, which settle the new state or undo it. While a context is stored in the
 * presentation, dismiss refuses to start. Appearance calls are split: begun when a transition
 * starts, ended by the finish step, so the two halves must be changed together.
 */
#include "ModalPresentation.h"

#include <ui/Layer.h>
#include <ui/ProgressHUD.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/ViewControllerAnimatedTransitioning.h>
#include <ui/ViewControllerInteractiveTransitioning.h>
#include <ui/ViewControllerTransitionContext.h>
#include <ui/ViewControllerTransitioningDelegate.h>
#include <ui/Window.h>

#include "CoverVerticalAnimator.h"
#include "RunTransition.h"

#include <core/Logger.h>

#include <algorithm>

namespace ui {

namespace {

// Automatic becomes a page sheet, so covers() is false for it and the presenter's view stays in
// the window.
ModalPresentationStyle resolved(ModalPresentationStyle style) {
    return style == ModalPresentationStyle::Automatic ? ModalPresentationStyle::PageSheet : style;
}

// A sheet leaves a strip of the presenter visible above it.
constexpr double kSheetTopGap = 10;

// A sheet starts below the top inset plus the gap. In a container 800 high at y 0 with a top inset
// of 50, top is 60 and the height 740. The max gives height 0 when the container is shorter than
// that offset.
gfx::Rect presentedFrame(ModalPresentationStyle style, const View& container) {
    gfx::Rect bounds = container.bounds();
    if (style != ModalPresentationStyle::PageSheet)
        return bounds;
    double top = container.safeAreaInsets().top + kSheetTopGap;
    return {bounds.minX(), bounds.minY() + top, bounds.width(), std::max(0.0, bounds.height() - top)};
}

} // namespace

// The checks come before any link is set, so a refused call leaves both controllers as they were
// and does not run completion. Completion runs after a transition that completed, not after a
// cancelled one.
void ModalPresentation::present(ViewController& from, std::shared_ptr<ViewController> controller,
                                bool animated, std::function<void()> completion) {
    if (!controller || controller.get() == &from)
        return;
    // The outermost parent does the presenting, so a call from a page inside a container is
    // recorded on that container. A presenter holds one presented controller at a time.
    ViewController& presenter = from.outermostParent();
    if (presenter.m_presented) {
        core::Logger::error("present: " + presenter.className() + " already presents " +
                            presenter.m_presented->className());
        return;
    }
    // The presented controller must have no parent: dismiss finds its target through
    // outermostParent and would reach the parent instead.
    if (controller->m_presentation || controller->parent()) {
        core::Logger::error("present: " + controller->className() + " is already shown elsewhere");
        return;
    }
    Window* window = presenter.m_view ? presenter.m_view->window() : nullptr;
    if (!window) {
        core::Logger::error("present: " + presenter.className() + " is not in a window");
        return;
    }
    // A screen on its way out (work that finished late, an alert of a page that was just closed) would
    // leave what it presents behind in the window once its dismissal ends.
    for (const ViewController* leaving = &presenter; leaving; leaving = leaving->m_presenting.lock().get()) {
        // With A presenting B and B presenting C, a call on C tests C, then B, then A.
        if (leaving->m_beingDismissed) {
            core::Logger::error("present: " + presenter.className() + " is being dismissed");
            return;
        }
    }

    auto presenterPointer = presenter.sharedAs<ViewController>();
    auto container = window->sharedAs<View>();
    auto presentation = std::make_shared<ModalPresentation>();
    presentation->m_style = resolved(controller->m_presentationStyle);
    // The presenter owns the presented controller, while the link back is weak, so the two do not
    // keep each other alive. The links are set before the delegate is asked, so its code already
    // sees the presentation.
    controller->m_presentation = presentation;
    controller->m_presenting = presenterPointer;
    presenter.m_presented = controller;
    controller->m_beingPresented = true;

    std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
    if (auto delegate = controller->m_transitioningDelegate.lock())
        animator = delegate->animationControllerForPresented(*controller, presenter, from);
    if (!animator)
        animator = std::make_shared<CoverVerticalAnimator>(true);
    presentation->m_animator = animator;

    auto& presentedView = controller->view();
    // Only a full-screen presentation hides the presenter, so only then is it told that it
    // disappears. finishPresenting tests covers() again to send the matching end.
    if (presentation->covers())
        presenter.beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    // Converted to the window's coordinates, because the presenter's view may sit inside other
    // views.
    gfx::Rect presenterFrame = presenter.m_view->convert(presenter.m_view->bounds(), container.get());
    gfx::Rect finalFrame = presentedFrame(presentation->m_style, *container);
    if (presentation->m_style == ModalPresentationStyle::PageSheet) {
        presentedView->layer()->setCornerRadius(10);
        presentedView->setClipsToBounds(true);
    }

    // The closure holds the controller weakly, so it does not by itself keep the screen alive. If
    // the controller is gone, neither the finish step nor completion runs.
    std::weak_ptr<ViewController> weakPresented = controller;
    auto onComplete = [weakPresented, completion = std::move(completion)](bool didComplete) {
        auto presented = weakPresented.lock();
        if (!presented)
            return;
        finishPresenting(*presented, didComplete);
        if (didComplete && completion)
            completion();
    };
    presentation->m_context = std::make_shared<ViewControllerTransitionContext>(
        ViewControllerTransitionContext::Setup{container,
                                               presenterPointer,
                                               controller,
                                               presenterFrame,
                                               presenterFrame,
                                               {},
                                               finalFrame,
                                               animated,
                                               std::move(onComplete)});
    // finishPresenting resets m_context, so this copy keeps the context alive until runTransition
    // returns, even if the transition ends inside that call.
    auto context = presentation->m_context;
    // The block captures locals by reference and so must run before present returns. It gives the
    // view its final frame without animation, adds it and lays it out, so its content is already
    // arranged for that size.
    runTransition(context, *animator, nullptr, [&] {
        View::performWithoutAnimation([&] { presentedView->setFrame(finalFrame); });
        container->addSubview(presentedView);
        presentedView->setNeedsLayout();
        presentedView->layoutIfNeeded();
    });
    // A message shown as the screen opens (or just before) stays readable above it.
    if (auto hud = ProgressHUD::current(); hud && hud->superview() == container.get())
        container->bringSubviewToFront(*hud);
}

// The caller must make sure that the view has a superview. The index is taken before the removal,
// while the view is still in the list: among siblings A, presenter, B it is 1. dismiss uses it to
// put the view back.
void ModalPresentation::removePresenterView(ViewController& presenter) {
    auto& presenterView = presenter.m_view;
    View* superview = presenterView->superview();
    const auto& siblings = superview->subviews();
    auto at = std::find(siblings.begin(), siblings.end(), presenterView);
    m_presenterSuperview = superview->sharedAs<View>();
    m_presenterIndex = std::size_t(at - siblings.begin());
    m_presenterRemoved = true;
    presenterView->removeFromSuperview();
}

void ModalPresentation::finishPresenting(ViewController& presented, bool completed) {
    // Resetting m_presented in the cancelled branch may drop the last other reference to the
    // controller, which is still used after that.
    auto keep = presented.sharedAs<ViewController>();
    auto presentation = presented.m_presentation;
    auto presenter = presented.m_presenting.lock();
    if (!presentation || !presenter)
        return;
    // The animator is moved out so that it can be told of the end last, once the links and views
    // are settled. Clearing m_context is what lets dismiss run again.
    auto animator = std::move(presentation->m_animator);
    presentation->m_interaction.reset();
    presentation->m_context.reset();
    bool covers = presentation->covers();
    presented.m_beingPresented = false;
    if (completed) {
        if (covers && presenter->m_view && presenter->m_view->superview())
            presentation->removePresenterView(*presenter);
        if (covers)
            presenter->endAppearanceTransition();
        presented.endAppearanceTransition();
    } else {
        // A cancelled presentation leaves everything as it was.
        presented.beginAppearanceTransition(false, false);
        if (presented.m_view)
            presented.m_view->removeFromSuperview();
        presented.m_presentation.reset();
        presented.m_presenting.reset();
        presenter->m_presented.reset();
        // present had told the presenter that it was disappearing. Its view was not removed yet,
        // so a begin and end pair is enough to bring it back.
        if (covers) {
            presenter->beginAppearanceTransition(true, false);
            presenter->endAppearanceTransition();
        }
        presented.endAppearanceTransition();
    }
    if (animator)
        animator->animationEnded(completed);
}

// What leaves depends on the caller's place in the chain. With A presenting B and B presenting C,
// a call on A removes B, and C with it; a call on B removes C; a call on C removes C itself.
void ModalPresentation::dismiss(ViewController& from, bool animated, std::function<void()> completion) {
    auto keep = from.sharedAs<ViewController>();
    ViewController& self = from.outermostParent();
    std::shared_ptr<ViewController> presenter;
    std::shared_ptr<ViewController> presented;
    if (self.m_presented) {
        presenter = self.sharedAs<ViewController>();
        presented = self.m_presented;
    } else if (auto presenting = self.m_presenting.lock()) {
        presenter = presenting;
        presented = self.sharedAs<ViewController>();
    } else {
        // With nothing to dismiss the request counts as done, so completion runs at once. The
        // refusal below, during a transition, drops it.
        if (completion)
            completion();
        return;
    }
    auto presentation = presented->m_presentation;
    if (!presentation || presentation->m_context) {
        core::Logger::error("dismiss: " + presented->className() + " is in a transition");
        return;
    }
    // Controllers presented above this one leave with it, at once.
    if (presented->m_presented)
        dismiss(*presented, false, {});

    // The window is preferred as container; then the view's superview, and last the presented view
    // itself, so that the context has a container even off screen.
    Window* window = presented->m_view ? presented->m_view->window() : nullptr;
    std::shared_ptr<View> container = window ? window->sharedAs<View>() : nullptr;
    if (!container && presented->m_view && presented->m_view->superview())
        container = presented->m_view->superview()->sharedAs<View>();
    if (!container)
        container = presented->view();
    bool covers = presentation->covers();

    // present reads this flag along the chain of presenters and refuses while it is set.
    presented->m_beingDismissed = true;
    presented->beginAppearanceTransition(false, animated);
    if (covers && presentation->m_presenterRemoved && presenter->m_view) {
        // The presenter comes back beneath, in its old place.
        presentation->m_presenterRemoved = false;
        auto superview = presentation->m_presenterSuperview.lock();
        if (!superview)
            superview = container;
        auto& presenterView = presenter->m_view;
        // Placed next to the presented view when both share a superview, since other siblings may
        // have come or gone since. The saved index serves only when they do not.
        if (presented->m_view && presented->m_view->superview() == superview.get())
            superview->insertSubview(presenterView, *presented->m_view, false);
        else
            superview->insertSubview(presenterView, presentation->m_presenterIndex);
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
    // The delegate is asked for an interaction only when the dismissal is animated; otherwise it
    // stays null.
    if (delegate && animated)
        interaction = delegate->interactionControllerForDismissal(*animator);
    presentation->m_animator = animator;
    presentation->m_interaction = interaction;

    gfx::Rect presentedFrameNow = presented->m_view ? presented->m_view->frame() : gfx::Rect{};
    gfx::Rect presenterFrame = presenter->m_view && presenter->m_view->superview()
                                   ? presenter->m_view->convert(presenter->m_view->bounds(), container.get())
                                   : container->bounds();
    std::weak_ptr<ViewController> weakPresented = presented;
    std::weak_ptr<ViewController> weakPresenter = presenter;
    // covers is captured by value so that the finish step uses the same choice as the begin calls
    // above. The presenter is weak and may be null by then.
    auto onComplete = [weakPresented, weakPresenter, covers,
                       completion = std::move(completion)](bool didComplete) {
        auto presented = weakPresented.lock();
        if (!presented)
            return;
        finishDismissing(presented, weakPresenter.lock(), covers, didComplete);
        if (didComplete && completion)
            completion();
    };
    // The roles are swapped against present: the presented screen is the one that goes, and the
    // presenter's frame is given as both start and end because it does not move.
    presentation->m_context = std::make_shared<ViewControllerTransitionContext>(
        ViewControllerTransitionContext::Setup{container,
                                               presented,
                                               presenter,
                                               presentedFrameNow,
                                               {},
                                               presenterFrame,
                                               presenterFrame,
                                               animated,
                                               std::move(onComplete)});
    auto context = presentation->m_context;
    runTransition(context, *animator, interaction);
}

void ModalPresentation::finishDismissing(const std::shared_ptr<ViewController>& presented,
                                         const std::shared_ptr<ViewController>& presenter, bool covers,
                                         bool completed) {
    // This copy outlives the reset of m_presentation below, so removePresenterView and the
    // moved-out animator can still be used.
    auto presentation = presented->m_presentation;
    auto animator = presentation ? std::move(presentation->m_animator) : nullptr;
    if (presentation) {
        presentation->m_interaction.reset();
        presentation->m_context.reset();
    }
    // Cleared for both outcomes; if it stayed set after a cancelled dismissal, present would
    // refuse calls from this screen and from those above it.
    presented->m_beingDismissed = false;
    if (completed) {
        if (presented->m_view)
            presented->m_view->removeFromSuperview();
        presented->endAppearanceTransition();
        // Clearing both links lets the controller be presented again, as present refuses one that
        // still has a presentation. The presenter, if it still exists, becomes free to present
        // another.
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
        // The presenter's view was put back when the dismissal began, so it is taken out again.
        // That stores its superview and index afresh for the next attempt.
        if (covers && presenter && presenter->m_view && presentation) {
            presenter->beginAppearanceTransition(false, false);
            if (presenter->m_view->superview())
                presentation->removePresenterView(*presenter);
            presenter->endAppearanceTransition();
        }
        presented->endAppearanceTransition();
    }
    if (animator)
        animator->animationEnded(completed);
}

} // namespace ui
