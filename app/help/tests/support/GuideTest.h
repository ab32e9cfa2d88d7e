#pragma once

#include <media/AnimationPlayer.h>
#include <media/AnimationView.h>
#include <media/FolderImageProvider.h>

#include <ui/Layer.h>
#include <ui/LayerState.h>
#include <ui/View.h>

#include <core/Bundle.h>
#include <gfx/Color.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace help::testing {

// What is on screen now (animations change only the presentation).
inline double alphaOf(const ui::View& view) {
    return view.layer()->presentation().opacity;
}
inline double scaleOf(const ui::View& view) {
    return view.layer()->presentation().transform.a;
}
inline bool isIdentity(const ui::View& view) {
    return view.layer()->presentation().transform == gfx::AffineTransform::identity();
}

// The view's background is black at `alpha`.
inline ::testing::AssertionResult blackAt(const ui::View& view, double alpha) {
    auto color = view.backgroundColor();
    if (!color)
        return ::testing::AssertionFailure() << "no background";
    auto c = color->components();
    if (c.red != 0 || c.green != 0 || c.blue != 0 || std::abs(c.alpha - alpha) > 1e-9)
        return ::testing::AssertionFailure()
               << "(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
    return ::testing::AssertionSuccess();
}

// The player loops "<folder>/<name>" of the main bundle with the images of "<folder>/images" (the shared
// cache hands out one animation per file and image folder), shown with `mode`.
inline ::testing::AssertionResult loopsBundled(const media::AnimationView& player, const std::string& folder,
                                               const std::string& name, ui::ContentMode mode) {
    auto bundle = core::Bundle::main();
    auto images = std::make_shared<media::FolderImageProvider>(bundle.bundlePath() / folder / "images");
    auto expected = media::AnimationPlayer::named(name, folder, bundle, images);
    if (!expected)
        return ::testing::AssertionFailure() << folder << "/" << name << " is missing";
    if (player.animation() != expected)
        return ::testing::AssertionFailure() << "another animation than " << folder << "/" << name;
    if (player.loopMode() != media::AnimationView::LoopMode::Loop || !player.isAnimationPlaying())
        return ::testing::AssertionFailure() << "not looping";
    if (player.contentMode() != mode)
        return ::testing::AssertionFailure() << "another content mode";
    return ::testing::AssertionSuccess();
}

// Where a test writes a picture for review: "snapshots/<name>.png" beside the test program.
inline std::filesystem::path snapshotFile(std::string_view name) {
    std::filesystem::path folder = "snapshots";
    std::filesystem::create_directories(folder);
    return folder / (std::string(name) + ".png");
}

} // namespace help::testing
