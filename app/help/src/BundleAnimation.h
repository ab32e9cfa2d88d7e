#pragma once

#include <media/AnimationView.h>

#include <ui/ContentMode.h>

#include <string_view>

namespace help {

// Puts the animation "<folder>/<name>" of the main bundle (through the shared cache, without an image
// source) into `player` with the content and loop modes; a missing file leaves the player empty.
void setBundleAnimation(media::AnimationView& player, std::string_view folder, std::string_view name,
                        ui::ContentMode mode, media::AnimationView::LoopMode loop);

} // namespace help
