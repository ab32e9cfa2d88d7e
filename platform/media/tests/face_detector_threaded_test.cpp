#include "SamplePhotos.h"

#include <media/CascadeFaceDetector.h>
#include <media/FakeFaceDetector.h>

#include <core/DispatchQueue.h>
#include <core/RunLoop.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using media::CascadeFaceDetector;
using media::FaceDetector;

TEST(FaceDetectorAsync, AnswersOnTheMainQueue) {
    auto fake = std::make_shared<media::FakeFaceDetector>(std::vector<gfx::Rect>{{5, 6, 7, 8}});
    std::vector<std::uint8_t> grey(16 * 16, 0);
    std::shared_ptr<const gfx::Image> image = gfx::Image::fromPixels(gfx::Image::Format::Gray8, 16, 16, grey);
    bool called = false;
    bool onMain = false;
    FaceDetector::Result answer;
    fake->detectFacesAsync(image, [&](FaceDetector::Result result) {
        called = true;
        onMain = core::RunLoop::isMainThread();
        answer = std::move(result);
    });
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return called; }, 10));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(answer.faces, (std::vector<gfx::Rect>{{5, 6, 7, 8}}));
}

TEST(FaceDetectorAsync, ACancelledRequestNeverCallsBack) {
    auto fake = std::make_shared<media::FakeFaceDetector>(std::vector<gfx::Rect>{{5, 6, 7, 8}});
    std::vector<std::uint8_t> grey(16 * 16, 0);
    std::shared_ptr<const gfx::Image> image = gfx::Image::fromPixels(gfx::Image::Format::Gray8, 16, 16, grey);
    bool called = false;
    // The completion is released once its delivery turn on the main queue has passed.
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> delivered = sentinel;
    auto request =
        fake->detectFacesAsync(image, [&called, sentinel](FaceDetector::Result) { called = true; });
    request.cancel();
    sentinel.reset();
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return delivered.expired(); }, 10));
    EXPECT_FALSE(called);
    EXPECT_TRUE(request.isCancelled());
}

TEST(CascadeFaceDetector, FourThreadsOnOneDetectorGetTheSameBoxes) {
    auto full = samplePhoto("astronaut.png");
    REQUIRE_PHOTO(full);
    // Half size keeps the test quick under the thread sanitizer.
    auto photo = halfSize(*full);
    // OpenCV's own worker pool (TBB) is not instrumented: its hand-offs look like races to the thread
    // sanitizer. Each detection runs on its caller's thread here; the four callers still share one detector.
    cv::setNumThreads(1);
    CascadeFaceDetector detector;
    auto expected = detector.detectFaces(*photo).faces;
    ASSERT_EQ(expected.size(), 1u);
    std::vector<std::vector<gfx::Rect>> found(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 2; ++round)
                found[i] = detector.detectFaces(*photo).faces;
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& faces : found)
        EXPECT_EQ(faces, expected);
}

} // namespace
