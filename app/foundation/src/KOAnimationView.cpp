#include <foundation/KOAnimationView.h>

#include <media/AnimationPlayer.h>
#include <media/FolderImageProvider.h>

#include <core/Bundle.h>

#include <string>

namespace foundation {

void KOAnimationView::play(std::string_view folder, std::string_view name) {
    auto bundle = core::Bundle::main();
    auto images =
        std::make_shared<media::FolderImageProvider>(bundle.bundlePath() / std::string(folder) / "images");
    // The images are resolved while the file loads, so the cache keeps the animation together with them
    // and every view of this folder and file shares one parse.
    auto animation = media::AnimationPlayer::named(name, folder, bundle, images);
    auto& player = *animationView();
    player.setImageProvider(nullptr);
    player.setAnimation(std::move(animation));
    player.setContentMode(ui::ContentMode::ScaleAspectFill);
    player.setLoopMode(media::AnimationView::LoopMode::Loop);
    player.play();
}

} // namespace foundation
