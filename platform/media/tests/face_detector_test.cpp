/*
 * Runs the cascade face detector on real photos and compares it with a direct OpenCV search, with
 * smaller copies of the same photo and with the same pixels in another alpha format. Boxes are
 * compared with tolerances, since a cascade search moves in steps of position and scale. The error
 * cases show that a detector which cannot load its cascade still answers, with an error instead of
 * faces; a scripted fake is checked at the end.
 */
#include "SamplePhotos.h"

#include <media/CascadeFaceDetector.h>
#include <media/FakeFaceDetector.h>

#include <core/DispatchQueue.h>
#include <core/RunLoop.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using testkit::TemporaryFolder;

using media::CascadeFaceDetector;
using media::FaceDetector;

TEST(CascadeFaceDetector, FindsTheAstronautsFaceWhereOpenCvFindsIt) {
    auto photo = samplePhoto("astronaut.png");
    REQUIRE_PHOTO(photo);
    CascadeFaceDetector detector;
    ASSERT_TRUE(detector.isReady());
    auto result = detector.detectFaces(*photo);
    ASSERT_TRUE(result.succeeded()) << result.error;
    ASSERT_EQ(result.faces.size(), 1u);
    auto face = result.faces[0];

    // The same search done directly: grey, equalised, the detector's documented settings.
    cv::CascadeClassifier classifier(CORVANE_FACE_CASCADE);
    cv::Mat grey = greyOf(*photo);
    cv::equalizeHist(grey, grey);
    std::vector<cv::Rect> direct;
    const auto& settings = detector.settings();
    // Uses the detector's own settings, so a change to its defaults moves both searches together.
    // The 0 is OpenCV's flags argument.
    classifier.detectMultiScale(grey, direct, settings.scaleFactor, settings.minNeighbors, 0,
                                cv::Size(settings.minFaceSide, settings.minFaceSide));
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_NEAR(face.x(), direct[0].x, 10);
    EXPECT_NEAR(face.y(), direct[0].y, 10);
    EXPECT_NEAR(face.width(), direct[0].width, 10);
    EXPECT_NEAR(face.height(), direct[0].height, 10);

    // Fixed places in the photo, independent of OpenCV: they catch the case where both searches
    // agree on something that is not the face.
    EXPECT_NEAR(centre(face).x, 223, 15);
    EXPECT_NEAR(centre(face).y, 113, 15);
    EXPECT_GE(face.width(), 70);
    EXPECT_LE(face.width(), 120);

    // Half the size: one face, at half the place, about half the size (the cascade steps in scales).
    auto half = halfSize(*photo);
    auto halfResult = detector.detectFaces(*half);
    ASSERT_TRUE(halfResult.succeeded());
    ASSERT_EQ(halfResult.faces.size(), 1u);
    // A face centred near (223, 113) should now be near (111.5, 56.5).
    EXPECT_NEAR(centre(halfResult.faces[0]).x, centre(face).x / 2, 3);
    EXPECT_NEAR(centre(halfResult.faces[0]).y, centre(face).y / 2, 3);
    EXPECT_NEAR(halfResult.faces[0].width(), face.width() / 2, face.width() / 2 * 0.15);
}

TEST(CascadeFaceDetector, FindsNoFaceInCoffeeOrABlankImage) {
    auto coffee = samplePhoto("coffee.png");
    REQUIRE_PHOTO(coffee);
    std::vector<std::uint8_t> white(640 * 480 * 4, 255);
    auto blank = gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 640, 480, white);
    CascadeFaceDetector detector;
    for (const auto& image : {coffee, blank}) {
        auto result = detector.detectFaces(*image);
        // Finding nobody is a success with an empty list, not an error.
        EXPECT_TRUE(result.succeeded()) << result.error;
        EXPECT_TRUE(result.faces.empty());
    }
}

TEST(CascadeFaceDetector, ReducesLargePhotosAndScalesTheBoxBack) {
    auto photo = samplePhoto("astronaut.png");
    REQUIRE_PHOTO(photo);
    // Searching a copy of at most 256 pixels is the half-size search; the box comes back in full pixels.
    CascadeFaceDetector::Settings settings;
    // The box is found in the small copy and scaled up by 2, so an error of one pixel there counts
    // as two here. The centre may be off by 6, twice what the half-size search is allowed.
    settings.maxSide = 256;
    auto reduced = CascadeFaceDetector(settings).detectFaces(*photo);
    auto direct = CascadeFaceDetector().detectFaces(*photo);
    ASSERT_EQ(reduced.faces.size(), 1u);
    ASSERT_EQ(direct.faces.size(), 1u);
    EXPECT_NEAR(centre(reduced.faces[0]).x, centre(direct.faces[0]).x, 6);
    EXPECT_NEAR(centre(reduced.faces[0]).y, centre(direct.faces[0]).y, 6);
    EXPECT_NEAR(reduced.faces[0].width(), direct.faces[0].width(), direct.faces[0].width() * 0.15);
}

TEST(CascadeFaceDetector, TransparentPixelsAreSearchedAsBlackWhateverTheirColour) {
    auto photo = samplePhoto("astronaut.png");
    REQUIRE_PHOTO(photo);
    // Straight alpha keeps the colours under transparent pixels: hiding the face that way must hide it from
    // the search too, as it does in the premultiplied pixels the photo is drawn from.
    auto rgba = photo->converted(gfx::Image::Format::RGBA8);
    std::vector<std::uint8_t> bytes(rgba->pixels().begin(), rgba->pixels().end());
    const int width = rgba->pixelWidth();
    const int height = rgba->pixelHeight();
    // Clears the alpha byte, the fourth of each pixel, within 90 pixels of the face's centre and
    // leaves red, green and blue as they were. A search that ignored alpha would still find the
    // face.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (std::hypot(x - 223.0, y - 113.0) < 90)
                bytes[(std::size_t(y) * width + x) * 4 + 3] = 0;
    auto hidden = gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, bytes);
    // Makes sure the image is known to have transparency; taken for opaque, it would not put the
    // alpha handling to the test.
    ASSERT_FALSE(hidden->isOpaque());
    // Four times the size, a photo large enough to be halved before it is searched.
    const auto enlarged = [](const std::vector<std::uint8_t>& pixels, int w, int h) {
        cv::Mat from(h, w, CV_8UC4, const_cast<std::uint8_t*>(pixels.data()));
        cv::Mat large;
        cv::resize(from, large, cv::Size(w * 4, h * 4), 0, 0, cv::INTER_NEAREST);
        return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, large.cols, large.rows,
                                      {large.data, large.total() * large.elemSize()});
    };
    CascadeFaceDetector detector;
    for (const auto& image : {hidden, hidden->converted(gfx::Image::Format::BGRA8Premultiplied)}) {
        auto result = detector.detectFaces(*image);
        EXPECT_TRUE(result.succeeded()) << result.error;
        EXPECT_TRUE(result.faces.empty());
    }
    // Large photos, hidden face or not, are searched alike in straight and in premultiplied pixels.
    std::vector<std::uint8_t> shown(rgba->pixels().begin(), rgba->pixels().end());
    // For the hidden face the two formats only have to agree with each other; an empty result is
    // not demanded at this size.
    for (const auto* pixels : {&bytes, &shown}) {
        auto large = enlarged(*pixels, width, height);
        auto straight = detector.detectFaces(*large);
        auto premultiplied = detector.detectFaces(*large->converted(gfx::Image::Format::BGRA8Premultiplied));
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(straight.faces.size(), premultiplied.faces.size())
            << (pixels == &bytes ? "hidden" : "shown");
        for (std::size_t i = 0; i < straight.faces.size(); ++i) {
            // At four times the size, 8 pixels are 2 in the original photo.
            EXPECT_NEAR(centre(straight.faces[i]).x, centre(premultiplied.faces[i]).x, 8);
            EXPECT_NEAR(centre(straight.faces[i]).y, centre(premultiplied.faces[i]).y, 8);
            EXPECT_NEAR(straight.faces[i].width(), premultiplied.faces[i].width(), 16);
        }
        // Without this, two empty results would agree and the comparison would prove nothing.
        if (pixels == &shown) {
            EXPECT_FALSE(straight.faces.empty());
        }
    }
}

TEST(CascadeFaceDetector, AMissingOrBrokenCascadeGivesAnError) {
    std::vector<std::uint8_t> grey(64 * 64, 128);
    auto image = gfx::Image::fromPixels(gfx::Image::Format::Gray8, 64, 64, grey);
    TemporaryFolder folder;
    auto broken = folder / "broken-cascade.xml";
    {
        // Well-formed at the start but cut short. It is closed before a detector opens it, so the
        // text is on disk by then.
        std::FILE* file = std::fopen(broken.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("<opencv_storage><cascade>nonsense", file);
        std::fclose(file);
    }
    // Both cases take the same path: the constructor returns normally, isReady() is false, and the
    // error from detectFaces names the file so that a wrong setting can be traced.
    for (const auto& path : {std::filesystem::path("/nonexistent/cascade.xml"), broken}) {
        CascadeFaceDetector::Settings settings;
        settings.cascadePath = path;
        CascadeFaceDetector detector(settings);
        EXPECT_FALSE(detector.isReady());
        auto result = detector.detectFaces(*image);
        EXPECT_FALSE(result.succeeded()) << path;
        EXPECT_NE(result.error.find(path.string()), std::string::npos) << result.error;
    }
}

TEST(FakeFaceDetector, AnswersTheBoxesItWasGiven) {
    std::vector<std::uint8_t> grey(16 * 16, 0);
    auto image = gfx::Image::fromPixels(gfx::Image::Format::Gray8, 16, 16, grey);
    // The first box lies outside the 16 × 16 image, which shows that the fake returns what it was
    // given without looking at the picture.
    media::FakeFaceDetector fake({{10, 20, 30, 40}, {1, 2, 3, 4}});
    auto result = fake.detectFaces(*image);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.faces, (std::vector<gfx::Rect>{{10, 20, 30, 40}, {1, 2, 3, 4}}));
    fake.setFailure("no camera");
    EXPECT_EQ(fake.detectFaces(*image).error, "no camera");
    // The failed call counts too: one success and one failure make 2.
    EXPECT_EQ(fake.callCount(), 2);
}

} // namespace
