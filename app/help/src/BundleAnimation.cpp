/*
 * Looks the animation up in the main bundle and sets both modes in the same call, so a reused
 * player keeps none from its previous animation.
 */
#include "BundleAnimation.h"

#include <media/AnimationPlayer.h>

#include <core/Bundle.h>

namespace help {

void setBundleAnimation(media::AnimationView& player, std::string_view folder, std::string_view name,
                        ui::ContentMode mode, media::AnimationView::LoopMode loop) {
    player.setAnimation(media::AnimationPlayer::named(name, folder, core::Bundle::main()));
    player.setContentMode(mode);
    player.setLoopMode(loop);
}

} // namespace help
