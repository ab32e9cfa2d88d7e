// The app's animations are written by scripts/make_animations.py; the committed files must be what it
// writes, and every animation the code names must load and draw.
#include <media/AnimationPlayer.h>
#include <media/FolderImageProvider.h>

#include <core/Bundle.h>
#include <gfx/Image.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace help {
namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program with its arguments (no shell) and returns its exit status, -1 when it did not run.
int run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(AnimationResources, TheGeneratorWritesExactlyTheCommittedFiles) {
    const std::filesystem::path resources = CORVANE_RESOURCES_DIR;
    const auto script = resources.parent_path().parent_path() / "scripts" / "make_animations.py";
    testkit::TemporaryFolder output;
    ASSERT_EQ(run({"/usr/bin/python3", script.string(), output.path().string()}), 0);

    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(output.path())) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        auto relative = std::filesystem::relative(entry.path(), output.path());
        SCOPED_TRACE(relative.string());
        ASSERT_TRUE(std::filesystem::exists(resources / relative)) << "not committed";
        EXPECT_TRUE(contents(entry.path()) == contents(resources / relative))
            << "differs from the committed file";
    }
    EXPECT_GE(files, 17);
}

// Every animation the code names, by its folder and name.
constexpr const char* kNamed[][2] = {
    {"Cutout/ai", "ai_loading"},
    {"Cutout/ai", "ai_end"},
    {"Cutout/save", "loading"},
    {"Loading", "avatar_loading"},
    {"Loading", "cartoon_loading"},
    {"Loading", "double_ball_loading"},
    {"Loading", "loading"},
    {"Network", "eanhancer_loading"},
    {"Network", "remove_loading"},
    {"Remove", "animation"},
    {"Expand/Help", "alert"},
    {"Expand/Help", "animation_proportion"},
    {"Expand/Help", "animation_custom"},
    {"Enhancer", "animation"},
    {"CartoonGuide", "cartoon_guide"},
};

TEST(AnimationResources, EveryNamedAnimationLoadsAndDrawsHalfWayThrough) {
    auto bundle = core::Bundle::main();
    for (const auto& [folder, name] : kNamed) {
        SCOPED_TRACE(std::string(folder) + "/" + name);
        auto images = std::make_shared<media::FolderImageProvider>(bundle.bundlePath() / folder / "images");
        auto animation = media::AnimationPlayer::named(name, folder, bundle, images);
        ASSERT_NE(animation, nullptr);
        double progress = std::min(1.0, 0.5 / animation->duration());
        auto frame = animation->render(animation->frameIndexAt(progress), 60, 60);
        ASSERT_NE(frame, nullptr);
        auto rgba = frame->converted(gfx::Image::Format::RGBA8);
        int covered = 0;
        for (int y = 0; y < rgba->pixelHeight(); ++y)
            for (int x = 0; x < rgba->pixelWidth(); ++x)
                covered += rgba->row(y)[x * 4 + 3] > 0;
        EXPECT_GT(covered, 60) << "an empty frame";
    }
}

// The app's own animations drawn by the worker, as a downloaded cover is, give the very pixels they give
// drawn in process: at a cover's size and at a small one, at their start, middle and end.
TEST(AnimationResources, TheWorkerDrawsTheAppsAnimationsAsTheAppDoes) {
    auto bundle = core::Bundle::main();
    for (const auto& [folder, name] : kNamed) {
        SCOPED_TRACE(std::string(folder) + "/" + name);
        const auto images = bundle.bundlePath() / folder / "images";
        auto inProcess = media::AnimationPlayer::named(name, folder, bundle,
                                                       std::make_shared<media::FolderImageProvider>(images));
        auto inWorker =
            media::AnimationPlayer::fromFile(bundle.bundlePath() / folder / (std::string(name) + ".json"),
                                             std::make_shared<media::FolderImageProvider>(images));
        ASSERT_NE(inProcess, nullptr);
        ASSERT_NE(inWorker, nullptr);
        ASSERT_FALSE(inProcess->drawsInWorker());
        ASSERT_TRUE(inWorker->drawsInWorker());
        ASSERT_EQ(inWorker->frameCount(), inProcess->frameCount());
        EXPECT_EQ(inWorker->frameRate(), inProcess->frameRate());
        EXPECT_EQ(inWorker->size(), inProcess->size());
        for (const auto& [width, height] : {std::pair{60, 60}, std::pair{510, 678}}) {
            for (int frame : {0, inProcess->frameCount() / 2, inProcess->frameCount() - 1}) {
                SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", frame " +
                             std::to_string(frame));
                auto expected = inProcess->render(frame, width, height);
                auto drawn = inWorker->render(frame, width, height);
                ASSERT_NE(expected, nullptr);
                ASSERT_NE(drawn, nullptr) << inWorker->refusal();
                ASSERT_EQ(drawn->format(), expected->format());
                EXPECT_TRUE(std::equal(drawn->pixels().begin(), drawn->pixels().end(),
                                       expected->pixels().begin(), expected->pixels().end()));
            }
        }
    }
}

} // namespace
} // namespace help
