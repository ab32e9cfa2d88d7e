#include <help/CartoonGuideView.h>

#include <media/AnimationPlayer.h>
#include <media/FolderImageProvider.h>

#include <core/Bundle.h>

namespace help {

void CartoonGuideView::setupUI() {
    installAnimationView();
    auto bundle = core::Bundle::main();
    auto images =
        std::make_shared<media::FolderImageProvider>(bundle.bundlePath() / "CartoonGuide" / "images");
    // The images are resolved while the file loads, so the shared cache keeps them with the animation.
    auto animation = media::AnimationPlayer::named("cartoon_guide", "CartoonGuide", bundle, images);
    auto& player = *animationView();
    player.setImageProvider(nullptr);
    player.setAnimation(std::move(animation));
    player.setContentMode(ui::ContentMode::ScaleAspectFit);
    player.setLoopMode(media::AnimationView::LoopMode::Loop);
    player.play();
}

} // namespace help
