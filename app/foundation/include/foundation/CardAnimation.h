#pragma once

#include <ui/View.h>

#include <gfx/Color.h>

#include <functional>

namespace foundation {

// How the app's cards come and go over a dimmed backdrop (the alert card, the feature popups, the photo
// guides): the card fades in from a fifth of its size while the backdrop darkens, springs to full size
// when it appears, and shrinks away to a tenth while everything fades out. Main thread only.
namespace CardAnimation {

constexpr double kGrownFrom = 0.2;
constexpr double kShrunkTo = 0.1;
constexpr double kBackdropAlpha = 0.6;
constexpr double kSpringDuration = 0.25;
constexpr double kSpringDamping = 0.8;
constexpr double kCloseDuration = 0.25;

// White in the light appearance; a light grey in the dark one, so the card stays light.
gfx::Color cardColor();

// Puts the card at alpha 0 and a fifth of its size over a clear backdrop, then fades the card in and
// the backdrop to black at 0.6 over `duration` with `curve`.
void fadeIn(ui::View& backdrop, ui::View& card, double duration, ui::View::AnimationCurve curve);
// The spring that takes the card back to its full size, for when it is about to appear.
void grow(ui::View& card);
// Clears the backdrop, fades the card and `closeButton` (may be null) out and shrinks the card to a
// tenth; `completion` runs when that has ended, whether or not it finished.
void shrinkAway(ui::View& backdrop, ui::View& card, ui::View* closeButton,
                std::function<void(bool finished)> completion);

} // namespace CardAnimation

} // namespace foundation
