/*
 * Animates a dismissal as a sideways push: the revealed view slides in from the right over the
 * dismissed one, which drifts left at a quarter of the distance.
 */
#include <foundation/PushDismissAnimationController.h>

#include <ui/View.h>
#include <ui/ViewControllerTransitionContext.h>

namespace foundation {

double PushDismissAnimationController::transitionDuration(const ui::ViewControllerTransitionContext&) const {
    return kDuration;
}

void PushDismissAnimationController::animateTransition(
    const std::shared_ptr<ui::ViewControllerTransitionContext>& context) {
    using Key = ui::ViewControllerTransitionContext::Key;
    auto from = context->view(Key::From);
    auto to = context->view(Key::To);
    // With a view missing there is nothing to animate, but the transition must still be completed
    // or it would stay pending.
    if (!from || !to) {
        context->completeTransition(!context->transitionWasCancelled());
        return;
    }
    ui::View& container = context->containerView();
    container.addSubview(to);
    const gfx::Rect area = container.bounds();
    const double w = area.size.width;
    const double h = area.size.height;
    to->setFrame({w, 0, w, h});
    ui::View::animate(
        kDuration, 0, {ui::View::AnimationCurve::EaseOut},
        [&] {
            // For a width of 400 the old view ends at -100 while the new one travels from 400 to
            // 0.
            from->setFrame({-0.25 * w, 0, w, h});
            to->setFrame(area);
        },
        [from, context](bool) {
            from->removeFromSuperview();
            context->completeTransition(!context->transitionWasCancelled());
        });
}

} // namespace foundation
