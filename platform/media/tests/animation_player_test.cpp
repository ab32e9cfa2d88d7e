#include "AnimationSamples.h"

#include <media/AnimationCache.h>
#include <media/AnimationPlayer.h>
#include <media/FolderImageProvider.h>

#include "AnimationSession.h"

#include <core/Bundle.h>
#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

namespace {

using testkit::TemporaryFolder;

using media::AnimationPlayer;

// Left edge of the first pixel in row `y` whose red is above half, else -1.
int leftmostRed(const gfx::Image& image, int y) {
    auto bgra = image.converted(gfx::Image::Format::BGRA8Premultiplied);
    const std::uint8_t* row = bgra->row(y);
    for (int x = 0; x < bgra->pixelWidth(); ++x)
        if (row[x * 4 + 2] > 128 && row[x * 4 + 1] < 64)
            return x;
    return -1;
}

gfx::Image::Format bgra = gfx::Image::Format::BGRA8Premultiplied;

std::array<std::uint8_t, 4> pixelAt(const gfx::Image& image, int x, int y) {
    auto converted = image.converted(bgra);
    const std::uint8_t* p = converted->row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The renderer draws full opacity as 253 of 255: colours are compared within a few steps.
bool near(std::array<std::uint8_t, 4> a, std::array<std::uint8_t, 4> b) {
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 3)
            return false;
    return true;
}

std::vector<std::uint8_t> solidPng(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 10 * 10; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    return *gfx::ImageEncoder::png(*gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 10, 10, pixels));
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(AnimationPlayer, ReadsTimingAndRendersFrames) {
    auto player = AnimationPlayer::fromData(samples::movingBox());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->frameRate(), 30);
    EXPECT_EQ(player->frameCount(), 30);
    EXPECT_DOUBLE_EQ(player->duration(), 1.0);
    EXPECT_EQ(player->size(), (gfx::Size{100, 100}));
    EXPECT_EQ(player->frameIndexAt(0), 0);
    EXPECT_EQ(player->frameIndexAt(0.5), 15);
    EXPECT_EQ(player->frameIndexAt(1), 29);

    struct Case {
        int frame;
        int left;
    };
    for (auto [frame, left] : {Case{0, 20}, Case{15, 50}, Case{29, 78}}) {
        auto image = player->render(frame, 100, 100);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format(), bgra);
        EXPECT_NEAR(leftmostRed(*image, 50), left, 1) << "frame " << frame;
        EXPECT_EQ(leftmostRed(*image, 30), -1) << "nothing above the box";
    }
    // Twice the pixels: the same picture at twice the size.
    auto large = player->render(15, 200, 200, 2);
    EXPECT_EQ(large->scale(), 2);
    EXPECT_NEAR(leftmostRed(*large, 100), 100, 2);
}

// The line of /proc/self/maps of the mapping that holds `address` ("" when none does).
std::string mappingOf(const void* address) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    while (std::getline(maps, line)) {
        std::uintptr_t begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &begin, &end) == 2 && at >= begin && at < end)
            return line;
    }
    return {};
}

// Processes this one started that are still there, running or not yet reaped.
int childProcesses() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        count += parent == long(::getpid()) ? 1 : 0;
    }
    return count;
}

// A frame drawn in the worker comes back without a copy: the image lies in the memory the worker drew it
// into, which both processes keep mapped and which later frames reuse once it is let go; the worker goes
// with the animation and its last frame.
TEST(AnimationPlayer, WorkerFramesLieWhereTheWorkerDrewThemAndTheWorkerGoesWithThem) {
    const int before = childProcesses();
    {
        auto player = AnimationPlayer::fromData(samples::movingBox());
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->drawsInWorker());
        EXPECT_EQ(childProcesses(), before + 1) << "one worker for the animation";
        std::set<std::string> mappings;
        for (int frame = 0; frame < 30; ++frame) {
            auto image = player->render(frame, 100, 100);
            ASSERT_NE(image, nullptr) << player->refusal();
            const std::string mapping = mappingOf(image->pixels().data());
            // The buffers the worker keeps are memory files of that name (sandbox/src/Worker.cpp).
            EXPECT_NE(mapping.find("memfd:worker-kept"), std::string::npos)
                << "frame " << frame << " lies in " << mapping;
            mappings.insert(mapping);
        }
        EXPECT_LE(mappings.size(), media::AnimationSession::kBuffers) << "the buffers are used again";
        auto kept = player->render(15, 100, 100);
        player.reset();
        EXPECT_EQ(childProcesses(), before + 1) << "a frame still shown holds its worker";
        EXPECT_NEAR(leftmostRed(*kept, 50), 50, 1) << "and its pixels";
    }
    EXPECT_EQ(childProcesses(), before) << "the worker was left behind";
}

TEST(AnimationPlayer, RefusesHostileOrBrokenFilesWithoutCrashing) {
    std::string valid = samples::movingBox();
    auto edited = [&](const std::function<void(nlohmann::ordered_json&)>& change) {
        auto document = nlohmann::ordered_json::parse(valid);
        change(document);
        return document.dump();
    };
    struct Case {
        const char* what;
        std::string text;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"not JSON", "lottie"},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"truncated early", valid.substr(0, 40)},
        {"a list", "[1, 2, 3]"},
        {"deeply nested", std::string(100000, '[') + std::string(100000, ']')},
        {"nested in a layer", edited([](auto& d) {
             nlohmann::ordered_json deep = 1;
             for (int i = 0; i < 200; ++i)
                 deep = nlohmann::ordered_json::array({deep});
             d["layers"][0]["nm"] = deep;
         })},
        {"frame rate as text", edited([](auto& d) { d["fr"] = "30"; })},
        {"no frame rate", edited([](auto& d) { d.erase("fr"); })},
        {"zero frame rate", edited([](auto& d) { d["fr"] = 0; })},
        {"endless", edited([](auto& d) { d["op"] = 1e12; })},
        {"out before in", edited([](auto& d) { d["op"] = -5; })},
        {"huge canvas", edited([](auto& d) { d["w"] = 1000000; })},
        {"empty canvas", edited([](auto& d) { d["h"] = 0; })},
        {"layers not a list", edited([](auto& d) { d["layers"] = "none"; })},
        {"no layers", edited([](auto& d) { d["layers"] = nlohmann::ordered_json::array(); })},
        {"a layer that is a number", edited([](auto& d) { d["layers"][0] = 7; })},
        {"too many layers", edited([](auto& d) {
             for (int i = 0; i < 2100; ++i)
                 d["layers"].push_back(d["layers"][0]);
         })},
        {"assets not a list", edited([](auto& d) { d["assets"] = 5; })},
        // The renderer reads whichever of "layers" and "p" comes last: either order is an image nobody
        // checked, or a precomp with a name that means nothing.
        {"an image behind a precomp", edited([](auto& d) {
             d["assets"] = nlohmann::ordered_json::array(
                 {{{"id", "x"}, {"layers", nlohmann::ordered_json::array()}, {"p", "big.png"}, {"e", 0}}});
         })},
        {"a precomp behind an image", edited([](auto& d) {
             d["assets"] = nlohmann::ordered_json::array(
                 {{{"id", "x"}, {"p", "big.png"}, {"e", 0}, {"layers", nlohmann::ordered_json::array()}}});
         })},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnimationPlayer::fromData(c.text), nullptr) << c.what;

    AnimationPlayer::Limits small;
    small.maxFileBytes = 100;
    EXPECT_EQ(AnimationPlayer::fromData(valid, nullptr, small), nullptr) << "larger than the size cap";
}

TEST(AnimationPlayer, SurvivesOddValuesTheChecksLetThrough) {
    // Values of the wrong kind deep inside layers reach the renderer: it must neither crash nor hang.
    std::string valid = samples::movingBox();
    std::vector<std::function<void(nlohmann::ordered_json&)>> changes = {
        [](auto& d) { d["layers"][0]["shapes"] = "oops"; },
        [](auto& d) { d["layers"][0]["ks"] = nlohmann::ordered_json::array(); },
        [](auto& d) { d["layers"][0]["ks"]["p"]["k"] = nlohmann::ordered_json::array(); },
        [](auto& d) { d["layers"][0]["ty"] = 99; },
        [](auto& d) {
            d["layers"][0]["refId"] = "missing";
            d["layers"][0]["ty"] = 0;
        },
        [](auto& d) { d["layers"][0]["parent"] = 1; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        auto document = nlohmann::ordered_json::parse(valid);
        changes[i](document);
        auto player = AnimationPlayer::fromData(document.dump());
        if (player) {
            EXPECT_NE(player->render(10, 50, 50), nullptr) << "change " << i;
        }
    }
}

TEST(AnimationPlayer, ImagesResolveOnlyInsideTheirFolder) {
    TemporaryFolder root;
    auto images = root / "anim/images";
    writeBytes(images / "blue.png", solidPng(0, 0, 255));
    writeBytes(root / "anim/secret.png", solidPng(0, 255, 0));
    std::filesystem::create_symlink(root / "anim/secret.png", images / "link.png");
    auto provider = std::make_shared<media::FolderImageProvider>(images);

    std::string absolute = (root / "anim/secret.png").string();
    auto player = AnimationPlayer::fromData(
        samples::imageLayers({"blue.png", "../secret.png", absolute, "link.png"}), provider);
    ASSERT_NE(player, nullptr);
    auto frame = player->render(0, 100, 100);
    // The good image is drawn stretched to its 20 × 20 asset; the others are left blank.
    EXPECT_TRUE(near(pixelAt(*frame, 10, 50), {255, 0, 0, 255}));
    for (int x : {35, 60, 85})
        EXPECT_EQ(pixelAt(*frame, x, 50)[3], 0) << "x = " << x;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_LT(pixelAt(*frame, x, y)[1], 128) << "green from outside the folder at " << x << ", " << y;

    // Without a provider, file names load nothing at all.
    auto bare = AnimationPlayer::fromData(samples::imageLayers({"blue.png"}));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(pixelAt(*bare->render(0, 100, 100), 10, 50)[3], 0);
}

TEST(AnimationPlayer, ImageProviderReplacesImages) {
    struct Red final : media::AnimationImageProvider {
        std::shared_ptr<const gfx::Image>
        imageForAsset(const media::AnimationImageAsset& asset) const override {
            EXPECT_EQ(asset.name, "anything.png");
            EXPECT_EQ(asset.size, (gfx::Size{20, 20}));
            std::vector<std::uint8_t> pixels(4 * 4 * 4);
            for (size_t i = 0; i < pixels.size(); i += 4)
                pixels[i] = 255, pixels[i + 3] = 255;
            return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 4, 4, pixels);
        }
    };
    auto player = AnimationPlayer::fromData(samples::imageLayers({"anything.png"}));
    ASSERT_NE(player, nullptr);
    auto replaced = player->withImageProvider(std::make_shared<Red>());
    ASSERT_NE(replaced, nullptr);
    EXPECT_TRUE(near(pixelAt(*replaced->render(0, 100, 100), 10, 50), {0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(*player->render(0, 100, 100), 10, 50)[3], 0) << "the original keeps its images";
}

TEST(AnimationPlayer, FilesParseOnceThroughTheSharedCache) {
    TemporaryFolder root;
    samples::write(root / "Loading/spin.json", samples::movingBox());
    core::Bundle bundle(root.path());
    auto first = AnimationPlayer::named("spin", "Loading", bundle);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AnimationPlayer::named("spin", "Loading", core::Bundle(root.path())), first);
    EXPECT_FALSE(first->drawsInWorker()) << "the app's own animation is drawn in process";
    // The same file taken as one from outside the app is drawn in the worker: an entry of its own, shared
    // by everyone who takes it so.
    auto outside = AnimationPlayer::fromFile(root / "Loading/spin.json");
    ASSERT_NE(outside, nullptr);
    EXPECT_TRUE(outside->drawsInWorker());
    EXPECT_NE(outside, first);
    EXPECT_EQ(AnimationPlayer::fromFile(root / "Loading/../Loading/spin.json"), outside);
    auto images = std::make_shared<media::FolderImageProvider>(root / "Loading/images");
    auto withImages = AnimationPlayer::named("spin", "Loading", bundle, images);
    EXPECT_NE(withImages, first) << "another image source is another entry";
    EXPECT_EQ(withImages,
              AnimationPlayer::named("spin", "Loading", bundle,
                                     std::make_shared<media::FolderImageProvider>(root / "Loading/images")));

    EXPECT_EQ(AnimationPlayer::named("missing", "Loading", bundle), nullptr);
    // A bad file is not remembered: once fixed it loads.
    samples::write(root / "Loading/bad.json", "{");
    EXPECT_EQ(AnimationPlayer::named("bad", "Loading", bundle), nullptr);
    samples::write(root / "Loading/bad.json", samples::movingBox());
    EXPECT_NE(AnimationPlayer::named("bad", "Loading", bundle), nullptr);
}

} // namespace
