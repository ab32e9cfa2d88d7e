#include <foundation/NetworkImagePlaceholder.h>

#include <media/AnimationPlayer.h>
#include <media/FolderImageProvider.h>

#include <core/Bundle.h>

namespace foundation {

const char* NetworkImagePlaceholder::folder(gfx::UserInterfaceStyle style) {
    return style == gfx::UserInterfaceStyle::Dark ? "PlaceholderDark" : "Placeholder";
}

void NetworkImagePlaceholder::setupUI() {
    installAnimationView();
    loadPlaceholderAnimation();
}

void NetworkImagePlaceholder::loadPlaceholderAnimation() {
    std::string name = folder(traitCollection().userInterfaceStyle);
    auto bundle = core::Bundle::main();
    auto images = std::make_shared<media::FolderImageProvider>(bundle.bundlePath() / name / "images");
    auto& player = *animationView();
    player.setImageProvider(images);
    player.setAnimation(media::AnimationPlayer::named("placeholder", name, bundle, images));
    player.setContentMode(ui::ContentMode::ScaleAspectFill);
    // A flat band sweeping over a flat fill: drawn small and stretched, every placeholder of a list shares
    // the same few frames, and a frame costs little more than compositing.
    player.setDrawsAtCanvasSize(true);
    player.setLoopMode(media::AnimationView::LoopMode::Loop);
    player.play();
}

void NetworkImagePlaceholder::traitCollectionDidChange(const ui::TraitCollection& previous) {
    AnimationView::traitCollectionDidChange(previous);
    if (previous.userInterfaceStyle == traitCollection().userInterfaceStyle)
        return;
    // The new style's animation takes the old one's place; a hidden placeholder stays still (it plays
    // again when shown).
    animationView()->stop();
    loadPlaceholderAnimation();
    if (isHidden())
        animationView()->stop();
}

} // namespace foundation
