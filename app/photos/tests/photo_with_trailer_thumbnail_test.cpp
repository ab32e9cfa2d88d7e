// A photo folder holding a 64 × 64 JPEG followed by 190 MB after its end marker (phones append videos to
// photos): the library lists it, and its grid thumbnail costs no more than any decode may (a second of CPU,
// 256 MB), as the data after the end marker is never read. Listing and thumbnail run in a forked child
// (testkit::measureCall); the test has a program of its own so that the child starts from a process
// without other threads.
#include <photos/PhotoManager.h>

#include <media/FakePhotoAuthorizer.h>
#include <media/FetchOptions.h>
#include <media/FolderImageManager.h>
#include <media/ImageManager.h>
#include <media/PhotoLibrary.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>

#include <testkit/CallCost.h>
#include <testkit/MemoryBound.h>
#include <testkit/PhotoFolder.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace photos {

namespace {

// Keeps the program's private folders inside a test folder.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

constexpr double kCpuLimit = 1.0;
constexpr std::uint64_t kResidentLimit = std::uint64_t(256) << 20;
// What the grid asks for a cell, in pixels.
constexpr double kCellSide = 256;

TEST(PhotoWithTrailerThumbnailTest, IsListedAndItsGridThumbnailCostsNoMoreThanAnyDecode) {
    testkit::SamplePhotoFolder photos;
    const auto jpeg = testkit::photoBytes({64, 64, std::nullopt, std::nullopt});
    const auto path = photos.folder.write("long.jpg", std::string(jpeg.begin(), jpeg.end()));
    std::filesystem::resize_file(path, jpeg.size() + 190'000'000);

    const auto cost = testkit::measureCall({}, [&] {
        auto authorizer = std::make_shared<media::FakePhotoAuthorizer>();
        authorizer->answer(media::PhotoAuthorizationStatus::Authorized);
        auto library = media::PhotoLibrary::create(photos.root(), authorizer);
        std::optional<media::PhotoAsset> listed;
        for (const auto& asset : library->fetchAssets(media::FetchOptions{media::MediaType::Image}))
            if (library->fileForAsset(asset.localIdentifier) == path)
                listed = asset;
        if (!listed)
            return std::string("not listed");
        media::ImageManager::setDefaultManager(std::make_shared<media::FolderImageManager>(library));
        // The grid's request: a quick picture, then the final one.
        int delivered = 0;
        std::shared_ptr<const gfx::Image> thumbnail;
        PhotoManager::requestThumbnail(*listed, {kCellSide, kCellSide}, [&](auto image, bool) {
            ++delivered;
            thumbnail = image;
        });
        core::RunLoop::main().runUntil([&] { return delivered == 2; }, 20);
        media::ImageManager::setDefaultManager(nullptr);
        if (!thumbnail)
            return std::string("no thumbnail");
        return std::to_string(listed->pixelWidth) + "x" + std::to_string(listed->pixelHeight) + " listed, " +
               std::to_string(delivered) + " thumbnails " + std::to_string(thumbnail->pixelWidth()) + "x" +
               std::to_string(thumbnail->pixelHeight());
    });
    std::printf("listing and thumbnail beside 190 MB after a JPEG's end: %s, %.2f s CPU, +%.1f MB: %s\n",
                cost.returned ? "returned" : cost.ending.c_str(), cost.cpuSeconds,
                double(cost.residentGrowth) / (1 << 20), cost.answer.c_str());
    ASSERT_TRUE(cost.returned) << cost.ending;
    EXPECT_EQ(cost.answer, "64x64 listed, 2 thumbnails 64x64");
    EXPECT_LE(cost.residentGrowth, testkit::memoryBound(kResidentLimit));
    if (testkit::callLimitsApply()) {
        EXPECT_LE(cost.cpuSeconds, kCpuLimit);
    }
}

} // namespace

} // namespace photos
