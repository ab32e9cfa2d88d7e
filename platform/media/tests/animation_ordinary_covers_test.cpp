// The animations the app ships (scripts/make_animations.py writes them, and the home screen's test cover)
// are the ordinary covers a session's yardstick stands for (AnimationSession.h): each plays through the
// sandboxed worker as a downloaded cover does, every frame at a cover cell's size and at a large one, and
// none is refused, in every build (a sanitizer's slows the yardstick as it slows the covers).
#include <media/AnimationPlayer.h>
#include <media/FolderImageProvider.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The animations under `folder`: the documents with layers, not the lists beside them.
std::vector<std::filesystem::path> animationsUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".json")
            continue;
        const auto document = nlohmann::json::parse(std::ifstream(entry.path()), nullptr, false);
        if (document.is_object() && document.contains("layers"))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(OrdinaryCovers, EveryAnimationTheAppShipsPlaysThroughTheWorker) {
    auto files = animationsUnder(MEDIA_APP_ANIMATIONS);
    // The app has 26 of its own; and the home screen's test cover.
    EXPECT_GE(files.size(), 26u);
    files.push_back(std::filesystem::path(MEDIA_HOME_FIXTURES) / "cover" / "data.json");
    struct Size {
        int width;
        int height;
    };
    // A cover cell (170 × 226 points at scale 3), and a cover across a large phone's width.
    const Size sizes[] = {{510, 678}, {1170, 1170}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        auto player = media::AnimationPlayer::fromFile(
            file, std::make_shared<media::FolderImageProvider>(file.parent_path() / "images"));
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->drawsInWorker());
        for (const Size size : sizes) {
            for (int frame = 0; frame < player->frameCount(); ++frame) {
                const auto image = player->render(frame, size.width, size.height);
                ASSERT_NE(image, nullptr) << "frame " << frame << " at " << size.width << " × " << size.height
                                          << ": " << player->refusal();
                EXPECT_EQ(image->pixelWidth(), size.width);
            }
        }
        EXPECT_EQ(player->refusal(), "");
    }
}

} // namespace
