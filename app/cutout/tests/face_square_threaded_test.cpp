/*
 * Checks the square that CoreMLManager puts around a detected face and the crop it cuts there,
 * with a fake detector in place of a real one. Each test gives the fixture's detector its faces or
 * a failure, then askAll puts one image to two calls inside a task and to the synchronous call, so
 * that their answers can be compared. The photo's pixels encode their own position, which lets a
 * test tell from colours alone where a crop was taken.
 */
#include <cutout/CoreMLManager.h>

#include <core/Task.h>
#include <gfx/Image.h>
#include <media/FakeFaceDetector.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace cutout {

namespace {

// A photo whose every pixel tells where it is: R = x mod 256, G = y mod 256, B = (x / 256) + 8 (y / 256).
std::shared_ptr<gfx::Image> photo(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &pixels[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(x % 256);
            p[1] = std::uint8_t(y % 256);
            // A colour names one position only while x is below 2048 and y below 8192, since x /
            // 256 must stay under 8: (600, 300) gives 88, 44 and 2 + 8 = 10.
            p[2] = std::uint8_t(x / 256 + 8 * (y / 256));
            p[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels));
}

std::vector<int> pixelAt(const gfx::Image& image, int x, int y) {
    // The converted image stays in a variable because p points into its pixels.
    const auto rgba = image.converted(gfx::Image::Format::RGBA8);
    const auto* p = rgba->row(y) + x * 4;
    return {p[0], p[1], p[2]};
}

struct FaceAnswers {
    std::optional<gfx::Rect> async;
    std::shared_ptr<gfx::Image> image;
    std::optional<gfx::Rect> sync;
};

// The task writes into answers by reference, so wait() has to come before the synchronous call and
// the return. With an image, one round asks the detector three times.
FaceAnswers askAll(const std::shared_ptr<const gfx::Image>& image) {
    FaceAnswers answers;
    auto task = core::Task::run([&] {
        answers.async = CoreMLManager::detectFace(image);
        answers.image = CoreMLManager::faceImage(image);
    });
    task.wait();
    answers.sync = CoreMLManager::detectFaceSync(image);
    return answers;
}

class FaceSquareTest : public ::testing::Test {
protected:
    void SetUp() override { CoreMLManager::setFaceDetector(m_detector); }
    // The detector is set on the class, not on an object, so it would stay for later tests if it
    // were not taken out here.
    void TearDown() override { CoreMLManager::setFaceDetector(nullptr); }

    std::shared_ptr<media::FakeFaceDetector> m_detector = std::make_shared<media::FakeFaceDetector>();
};

} // namespace

TEST_F(FaceSquareTest, SquareAroundTheFaceAndItsCrop) {
    // The numbers fit a side of 2.3 times the face's width around its centre, capped at the
    // photo's shorter side: 200 gives 460 around (500, 450), while 600 would give 1380 and is held
    // to 800.
    const struct {
        int width, height;
        gfx::Rect face, square;
        int cropWidth, cropHeight;
    } cases[] = {
        {1000, 1000, {400, 300, 200, 300}, {270, 220, 460, 460}, 460, 460},
        {1000, 800, {200, 100, 600, 600}, {100, 0, 800, 800}, 800, 800},
        // Near the far corner the crop is cut by the edges.
        {1000, 1000, {900, 900, 100, 100}, {835, 835, 230, 230}, 165, 165},
        // At the top left the crop starts at (0, 0) with the full side.
        {1000, 1000, {0, 0, 100, 100}, {-65, -65, 230, 230}, 230, 230},
    };
    for (const auto& c : cases) {
        m_detector->setFaces({c.face});
        auto image = photo(c.width, c.height);
        const auto answers = askAll(image);
        ASSERT_TRUE(answers.async && answers.sync && answers.image) << c.face.origin.x;
        EXPECT_EQ(*answers.async, c.square);
        EXPECT_EQ(*answers.sync, c.square);
        EXPECT_EQ(answers.image->pixelWidth(), c.cropWidth);
        EXPECT_EQ(answers.image->pixelHeight(), c.cropHeight);
        const int left = std::max(0, int(c.square.origin.x)), top = std::max(0, int(c.square.origin.y));
        EXPECT_EQ(pixelAt(*answers.image, 0, 0), pixelAt(*image, left, top));
        // Checking the last pixel as well makes a shifted or rescaled crop fail: in the third case
        // 835 + 164 = 999, the photo's last column.
        EXPECT_EQ(pixelAt(*answers.image, c.cropWidth - 1, c.cropHeight - 1),
                  pixelAt(*image, left + c.cropWidth - 1, top + c.cropHeight - 1));
    }
}

TEST_F(FaceSquareTest, TheLargestFaceCounts) {
    // The 200 × 300 face stands in the middle of the list, so taking the first or the last one
    // fails.
    m_detector->setFaces({{10, 10, 20, 20}, {400, 300, 200, 300}, {700, 700, 50, 50}});
    const auto answers = askAll(photo(1000, 1000));
    ASSERT_TRUE(answers.sync && answers.async);
    EXPECT_EQ(*answers.sync, (gfx::Rect{270, 220, 460, 460}));
    EXPECT_EQ(*answers.async, (gfx::Rect{270, 220, 460, 460}));
}

// The square lives in the upright photo's pixels, whatever the stored orientation and the scale.
TEST_F(FaceSquareTest, WorksInUprightPixels) {
    // Stored 800 wide and 1000 high, shown turned a quarter: upright it is 1000 × 800 at scale 2.
    auto stored = photo(800, 1000);
    std::shared_ptr<const gfx::Image> turned = stored->withScale(2, gfx::Image::Orientation::Right);
    auto upright = turned->normalizedOrientation();
    ASSERT_EQ(upright->pixelWidth(), 1000);
    m_detector->setFaces({{200, 100, 600, 600}});
    const auto answers = askAll(turned);
    ASSERT_TRUE(answers.sync && answers.image);
    // Scale 2 must not halve anything: the side is 800 pixels, not 400 points, around the face's
    // centre (500, 400).
    EXPECT_EQ(*answers.sync, (gfx::Rect{100, 0, 800, 800}));
    ASSERT_EQ(answers.image->pixelWidth(), 800);
    EXPECT_EQ(pixelAt(*answers.image, 0, 0), pixelAt(*upright, 100, 0));
    EXPECT_EQ(pixelAt(*answers.image, 799, 799), pixelAt(*upright, 899, 799));
}

TEST_F(FaceSquareTest, NoFaceOrAFailedDetectionGivesNoneFromAllThree) {
    auto image = photo(300, 200);
    const auto none = askAll(image);
    EXPECT_FALSE(none.async);
    EXPECT_FALSE(none.image);
    EXPECT_FALSE(none.sync);
    m_detector->setFailure("the detector broke");
    const auto failed = askAll(image);
    EXPECT_FALSE(failed.async);
    EXPECT_FALSE(failed.image);
    EXPECT_FALSE(failed.sync);
    // Two rounds of three questions, so each one reached the detector, also after the round that
    // found nothing. The count is read before the round without an image and says nothing about
    // it.
    EXPECT_EQ(m_detector->callCount(), 6);
    const auto missing = askAll(nullptr);
    EXPECT_FALSE(missing.async || missing.image || missing.sync);
}

} // namespace cutout
