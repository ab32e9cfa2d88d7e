// An eraser stroke across a real photo, on the screen: the checkerboard shows along the stroke and the
// photo's own pixels everywhere off it. The screens before and after are written next to the test
// program for review.
#include "support/CutoutScreenFixture.h"

#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <testkit/Pixels.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace cutout {
namespace {

using namespace cutout::screentest;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Debian's python3-skimage photo (a test-only package), found at configure time; null when missing.
std::shared_ptr<gfx::Image> astronaut() {
    const auto path = std::filesystem::path(CORVANE_SKIMAGE_DATA) / "astronaut.png";
    return std::filesystem::exists(path) ? gfx::ImageDecoder::decodeFile(path).valueOr(nullptr) : nullptr;
}

void writePng(const gfx::Image& image, const std::filesystem::path& file) {
    const auto png = gfx::ImageEncoder::png(image);
    ASSERT_TRUE(png);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    ASSERT_TRUE(out.good()) << file;
}

// The light checkerboard's white and light grey squares, or a blend of the two where a square's edge
// falls inside a pixel.
bool isCheckerboard(const testkit::Pixel& pixel) {
    const int low = std::min({pixel.r, pixel.g, pixel.b});
    const int high = std::max({pixel.r, pixel.g, pixel.b});
    return pixel.a == 255 && low >= 0xE3 - 2 && high - low <= 3;
}

using AstronautEraseTest = CutoutScreenTest;

TEST_F(AstronautEraseTest, AStrokeAcrossTheSubjectShowsTheCheckerboardAlongItAndNothingElseChanges) {
    auto photo = astronaut();
    if (!photo) {
        const char* ci = std::getenv("CI");
        if (ci && std::string_view(ci) == "true")
            FAIL() << "python3-skimage's photos are missing (" CORVANE_SKIMAGE_DATA ")";
        GTEST_SKIP() << "python3-skimage's photos are not installed";
    }
    CutoutStyleModel made(photo);
    made.isNeedAi = false;
    auto opened = open(made);
    const gfx::Rect canvas =
        opened->views().imageView().convert(opened->views().imageView().bounds(), nullptr);
    // The brush's two markers, where they are on each screen: the only other things that move.
    std::vector<gfx::Rect> markers;
    const auto noteMarkers = [&] {
        for (ui::View* marker :
             {&opened->views().touchIndicatorView(), &opened->views().touchOffsetIndicatorView()})
            markers.push_back(marker->convert(marker->bounds(), nullptr).insetBy(-4, -4));
    };
    noteMarkers();
    const auto before = snapshot();
    writePng(*before, std::filesystem::current_path() / "astronaut_erase_before.png");

    // Across the astronaut's chest, left to right; the brush works 50 points above the finger.
    const double strokeY = canvas.minY() + canvas.size.height * 0.7;
    std::vector<gfx::Point> path;
    for (double fx = 0.15; fx <= 0.851; fx += 0.05)
        path.push_back({canvas.minX() + canvas.size.width * fx, strokeY + 50});
    trace(path);
    settle();
    EXPECT_EQ(steps(), 2u);
    noteMarkers();
    const auto after = snapshot();
    writePng(*after, std::filesystem::current_path() / "astronaut_erase_after.png");

    // The photo's own pixel under a window point of the canvas.
    const double k = photo->pixelWidth() / canvas.size.width;
    const auto photoPixel = [&](gfx::Point at) {
        return pixelAt(*photo, (at.x - canvas.minX()) * k, (at.y - canvas.minY()) * k);
    };
    // Along the stroke (past its first segment, which starts at the second point): the checkerboard.
    for (double fx = 0.3; fx <= 0.801; fx += 0.05) {
        const double x = canvas.minX() + canvas.size.width * fx;
        const auto pixel = pixelAt(*after, x, strokeY);
        EXPECT_TRUE(isCheckerboard(pixel)) << fx << " " << pixel;
        // Before the stroke the photo showed there.
        EXPECT_TRUE(testkit::near(pixelAt(*before, x, strokeY), photoPixel({x, strokeY}), 40)) << fx;
    }
    // Off the stroke (well outside the brush): the screen shows exactly what it showed before, and that
    // is the photo.
    const double brush = opened->canvas().eraserModel().strokeSize * canvas.size.width / 512;
    int probes = 0;
    for (double fy = 0.05; fy < 1; fy += 0.1)
        for (double fx = 0.05; fx < 1; fx += 0.1) {
            const gfx::Point at{canvas.minX() + canvas.size.width * fx,
                                canvas.minY() + canvas.size.height * fy};
            if (std::abs(at.y - strokeY) < brush + 4 ||
                std::any_of(markers.begin(), markers.end(),
                            [&](const gfx::Rect& r) { return r.contains(at); }))
                continue;
            ++probes;
            EXPECT_EQ(pixelAt(*after, at.x, at.y), pixelAt(*before, at.x, at.y)) << fx << "," << fy;
            EXPECT_TRUE(testkit::near(pixelAt(*after, at.x, at.y), photoPixel(at), 40)) << fx << "," << fy;
        }
    EXPECT_GE(probes, 70);
}

} // namespace
} // namespace cutout
