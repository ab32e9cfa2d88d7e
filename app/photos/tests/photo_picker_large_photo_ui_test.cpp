// The picker over photos as cameras and editors write them: a large progressive photo is listed, gets
// its thumbnail and opens; a file the decoder refuses is not listed; a listed photo that cannot be opened
// when picked shows the hint, and the log says why without naming the file.
#include "support/PickerFixture.h"

#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <media/FetchOptions.h>

#include <testkit/HeifFiles.h>

#include <core/Logger.h>

#include <gfx/Image.h>

// GCC 12 sees the support header's byte appends as out of bounds where they are inlined (a false
// positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#include "../../../platform/gfx/tests/support/ProgressivePhotos.h"
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace photos::testing {
namespace {

using foundation::LanguageUtil;

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, int year) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    testkit::setFileTime(path, testkit::year(year));
}

std::vector<std::string> listedNames(media::PhotoLibrary& library) {
    std::vector<std::string> names;
    for (const auto& asset : library.fetchAssets(media::FetchOptions{}))
        names.push_back(library.fileForAsset(asset.localIdentifier)->filename().string());
    std::ranges::sort(names);
    return names;
}

// A phone's HEIC photo whose thumbnail is smaller than the cell asks (shown scaled up at first): while the
// cell stays on the screen, a sharper picture from the main one replaces it.
TEST_F(PickerTest, AHeicPhotosScaledUpThumbnailIsReplacedByASharperPicture) {
    std::vector<std::uint8_t> pixels(std::size_t(2400) * 1800 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = std::uint8_t((i / 4) % 2400 * 255 / 2400);
        pixels[i + 1] = 128;
        pixels[i + 2] = std::uint8_t((i / 4) / 2400 * 255 / 1800);
        pixels[i + 3] = 255;
    }
    const auto picture = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 2400, 1800, std::move(pixels));
    writeFile(root() / "IMG_0001.HEIC", testkit::heif::encoded(*picture, {false, 200}), 2040);
    start();
    const int newest = 1 + int(picker->builtInImages().size());
    ASSERT_EQ(library->fileForAsset(*cell(newest)->localIdentifier), root() / "IMG_0001.HEIC");
    // The cell asks for its side in device pixels, covered: the photo's own picture is that tall.
    const int side = int(std::lround(cell(newest)->bounds().width() * foundation::screenScale()));
    ASSERT_GT(side, 200) << "the thumbnail is smaller than the cell asks";
    ASSERT_LT(side, 400) << "and has at least half its side";
    ASSERT_TRUE(runUntil([&] {
        const auto image = cell(newest)->imageView->image();
        return image && image->pixelHeight() >= side;
    }));
    EXPECT_EQ(cell(newest)->imageView->image()->pixelWidth(), int(std::lround(side * 4.0 / 3)));
}

TEST_F(PickerTest, ALargeProgressivePhotoShowsItsThumbnailAndOpens) {
    // 30 MP in libjpeg's standard progression, the newest; beside it a progressive file of 1,000 scans,
    // which the decoder refuses as too costly.
    writeFile(root() / "large.jpg",
              gfx::hostile::progressivePhoto(6708, 4472, 3, gfx::hostile::Progression::Standard), 2040);
    writeFile(root() / "scans.jpg", gfx::hostile::jpegWithoutData(8000, 8000, 1, true, 1000, true), 2039);
    start();
    EXPECT_EQ(listedNames(*library),
              (std::vector<std::string>{"large.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"}));

    const int newest = 1 + int(picker->builtInImages().size());
    ASSERT_EQ(library->fileForAsset(*cell(newest)->localIdentifier), root() / "large.jpg");
    ASSERT_TRUE(runUntil([&] { return cell(newest)->imageView->image() != nullptr; }));

    tapItem(newest);
    ASSERT_TRUE(runUntil([&] { return !picks.picks.empty(); }));
    ASSERT_NE(picks.picks[0].image, nullptr);
    EXPECT_EQ(picks.picks[0].image->pixelWidth(), 2048);
    EXPECT_EQ(picks.picks[0].image->pixelHeight(), 1365);
    EXPECT_FALSE(hudShows(LanguageUtil::stringWithKey("open_image_failed_hint")));
}

TEST_F(PickerTest, APhotoChangedAfterIndexingShowsTheHintAndTheLogSaysWhy) {
    const auto photo = testkit::photoBytes({640, 480, std::nullopt, std::nullopt});
    writeFile(root() / "changed.jpg", photo, 2040);
    makePicker();
    // Indexed (the fetch itself comes back empty before access is asked for).
    library->fetchAssets(media::FetchOptions{});
    // Overwritten with bytes that are no picture, its size and time kept: the index still lists it.
    std::vector<std::uint8_t> garbage(photo.size(), 0x5a);
    std::copy_n(photo.begin(), 4, garbage.begin());
    writeFile(root() / "changed.jpg", garbage, 2040);
    show();
    const int newest = 1 + int(picker->builtInImages().size());
    ASSERT_EQ(library->fileForAsset(*cell(newest)->localIdentifier), root() / "changed.jpg");
    // Its neighbour gets its thumbnail; the changed one stays without.
    ASSERT_TRUE(runUntil([&] { return cell(newest + 1)->imageView->image() != nullptr; }));
    runTurns(3);
    EXPECT_EQ(cell(newest)->imageView->image(), nullptr);

    const auto log = home() / "picker-log.txt";
    std::filesystem::remove(log);
    ASSERT_TRUE(core::Logger::setLogFile(log));
    tapItem(newest);
    ASSERT_TRUE(runUntil([&] { return hudShows(LanguageUtil::stringWithKey("open_image_failed_hint")); }));
    core::Logger::closeLogFile();
    EXPECT_TRUE(picks.picks.empty());
    // Shown no longer than the hint's half second.
    advance(0.6);
    settle();
    EXPECT_FALSE(hudShows(LanguageUtil::stringWithKey("open_image_failed_hint")));

    std::ifstream in(log);
    std::vector<std::string> failures;
    for (std::string line; std::getline(in, line);)
        if (line.find("could not be opened") != std::string::npos)
            failures.push_back(line);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("undecodable"), std::string::npos) << failures[0];
    EXPECT_EQ(failures[0].find(root().string()), std::string::npos) << failures[0];
    EXPECT_EQ(failures[0].find("changed.jpg"), std::string::npos) << failures[0];
}

} // namespace
} // namespace photos::testing
