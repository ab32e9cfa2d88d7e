/*
 * Looks up an animation by name, with "Network" and the main bundle as further arguments, and
 * loops it in the view's player, fitted without distortion.
 */
#include <foundation/NetworkStatusAnimationView.h>

#include <media/AnimationPlayer.h>

#include <core/Bundle.h>

namespace foundation {

void NetworkStatusAnimationView::playAnimation(std::string_view name) {
    auto& player = *animationView();
    player.setAnimation(media::AnimationPlayer::named(name, "Network", core::Bundle::main()));
    player.setContentMode(ui::ContentMode::ScaleAspectFit);
    player.setLoopMode(media::AnimationView::LoopMode::Loop);
    player.play();
}

} // namespace foundation
