// A save while the photo folder holds a photo whose EXIF pointers loop back into the same directory:
// the library probes every photo before it answers, and the save waits for the library. The save runs
// in a forked child, so that one that never returns fails the test instead of hanging it; the test has
// a program of its own so that the child starts from a process without other threads.
#include "support/SaveReports.h"

#include <photos/WUSaveImageUtil.h>

#include <media/FakePhotoAuthorizer.h>
#include <media/FetchOptions.h>
#include <media/PhotoLibrary.h>

#include <testkit/CallCost.h>
#include <testkit/HostileExif.h>
#include <testkit/PhotoFolder.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace photos {

namespace {

// Keeps the program's private folders inside a test folder.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// What one call may cost, as for any decode, probe or metadata read.
constexpr double kCpuLimit = 1.0;

TEST(SaveBesideAHostilePhotoTest, TheSaveCompletesAndTheLibraryListsTheOtherPhotos) {
    // The sample photos, and a JPEG whose first EXIF directory holds 3,000 Exif and GPS pointers all
    // aiming back at itself.
    testkit::SamplePhotoFolder photos;
    const auto hostile = testkit::exif::jpegWithExif(testkit::photoBytes(testkit::PhotoSpec{}),
                                                     testkit::exif::pointersToFirstDirectory(3000));
    const auto loop = photos.folder.write("loop.jpg", std::string(hostile.begin(), hostile.end()));
    testkit::setFileTime(loop, testkit::year(2010));
    testkit::TemporaryFolder documents;

    const auto cost = testkit::measureCall({}, [&] {
        auto authorizer = std::make_shared<media::FakePhotoAuthorizer>();
        authorizer->answer(media::PhotoAuthorizationStatus::Authorized);
        auto library = media::PhotoLibrary::create(photos.root(), authorizer);
        SaveReports reports;
        WUSaveImageUtil(library, documents.path())
            .saveImageToAlbum(opaqueImage(), std::nullopt, reports.completion());
        if (!reports.waitFor(1) || !drain(*library))
            return std::string("no report");
        std::string answer = reports.reports().front().message + ":";
        const auto all = library->fetchAssets(
            media::FetchOptions{media::MediaType::Image, media::FetchOptions::Sort::CreationDateAscending});
        for (const auto& asset : all)
            answer += " " + std::to_string(asset.pixelWidth) + "x" + std::to_string(asset.pixelHeight);
        return answer;
    });
    std::printf("save beside the hostile photo: %s, %.2f s CPU, +%.1f MB\n",
                cost.returned ? "returned" : cost.ending.c_str(), cost.cpuSeconds,
                double(cost.residentGrowth) / (1 << 20));
    ASSERT_TRUE(cost.returned) << cost.ending;
    // The five sample photos oldest first, the hostile one (its file time) and the saved picture (now).
    EXPECT_EQ(cost.answer, "Add To Album Success: 64x48 20x20 40x30 50x20 30x40 64x48 16x12");
    // In its normal time: the hostile photo's probe costs no more than the others'.
    if (testkit::callLimitsApply()) {
        EXPECT_LE(cost.cpuSeconds, kCpuLimit);
    }
}

} // namespace

} // namespace photos
