/*
 * Animates a card over a dimmed backdrop. fadeIn sets the starting state at once and animates
 * alpha and dimming, but leaves the card scaled; grow then springs the scale back to identity, so
 * a shown card needs both. shrinkAway reverses them and reports to its completion.
 */
#include <foundation/CardAnimation.h>

#include <foundation/ColorUtilities.h>

#include <gfx/AffineTransform.h>

namespace foundation::CardAnimation {

namespace {

constexpr double kCardGrey = 0.98;

} // namespace

gfx::Color cardColor() {
    return ColorUtilities::dynamic(gfx::Color::grey(kCardGrey), gfx::Color::white());
}

void fadeIn(ui::View& backdrop, ui::View& card, double duration, ui::View::AnimationCurve curve) {
    card.setAlpha(0);
    // Set outside the animation block, so that the animation has a hidden, scaled card to start
    // from.
    card.setTransform(gfx::AffineTransform::scale(kGrownFrom, kGrownFrom));
    backdrop.setBackgroundColor(gfx::Color::clear());
    // Both views are captured by reference and must outlive the block's run.
    ui::View::animate(duration, 0, {curve}, [&backdrop, &card] {
        card.setAlpha(1);
        backdrop.setBackgroundColor(gfx::Color::black().withAlphaComponent(kBackdropAlpha));
    });
}

void grow(ui::View& card) {
    ui::View::animate(kSpringDuration, 0, kSpringDamping, 0, {ui::View::AnimationCurve::EaseIn},
                      [&card] { card.setTransform(gfx::AffineTransform::identity()); });
}

void shrinkAway(ui::View& backdrop, ui::View& card, ui::View* closeButton,
                std::function<void(bool finished)> completion) {
    ui::View::animate(
        kCloseDuration, 0, {ui::View::AnimationCurve::EaseOut},
        [&backdrop, &card, closeButton] {
            backdrop.setBackgroundColor(gfx::Color::clear());
            card.setAlpha(0);
            card.setTransform(gfx::AffineTransform::scale(kShrunkTo, kShrunkTo));
            // The close button is optional; null leaves it out of the fade.
            if (closeButton)
                closeButton->setAlpha(0);
        },
        std::move(completion));
}

} // namespace foundation::CardAnimation
