// The default model on a real photograph of a person (scikit-image's astronaut, 512 × 512): the mask
// must cover the face and the body and leave the plain background of the top corners transparent.
#include <OrlinSegmentation/OrlinPortraitSegmentation.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <tesselo/log.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* kPhoto = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

struct Region {
    const char* name;
    int x, y, width, height;
};

// Share of the region's pixels with alpha above `threshold`, and the region's mean alpha.
std::pair<double, double> coverage(const gfx::Image& mask, const Region& r, int threshold) {
    int above = 0;
    double sum = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            int alpha = mask.row(y)[x * 4 + 3];
            above += alpha > threshold;
            sum += alpha;
        }
    }
    double count = static_cast<double>(r.width) * r.height;
    return {above / count, sum / count};
}

TEST(RealModelTest, MaskCoversThePersonAndLeavesTheBackgroundCornersTransparent) {
    const std::filesystem::path bundle(ORLIN_MODELS_BUNDLE);
    if (!std::filesystem::exists(bundle / "portrait_seg_v5.1.model") ||
        !std::filesystem::exists(bundle / "portrait_matting_v5.1.model")) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true")
            FAIL() << "the default model is missing from " << bundle << ": run scripts/setup";
        GTEST_SKIP() << "the default model is missing from " << bundle << ": run scripts/setup";
    }
    auto photo = gfx::ImageDecoder::decodeFile(kPhoto).valueOr(nullptr);
    ASSERT_TRUE(photo) << kPhoto << " (Debian package python3-skimage)";
    ASSERT_EQ(photo->pixelWidth(), 512);
    ASSERT_EQ(photo->pixelHeight(), 512);
    TESSELO::log_set_callback(nullptr);

    // The shared object is made once even when several threads ask at once.
    std::vector<std::future<std::shared_ptr<OrlinPortraitSegmentation>>> askers;
    for (int i = 0; i < 4; ++i)
        askers.push_back(std::async(std::launch::async, [] { return OrlinPortraitSegmentation::share(); }));
    std::vector<std::shared_ptr<OrlinPortraitSegmentation>> shared;
    for (auto& asker : askers)
        shared.push_back(asker.get());
    for (const auto& object : shared)
        ASSERT_EQ(object, shared.front());

    std::promise<std::shared_ptr<gfx::Image>> result;
    shared.front()->maskForImage(photo, [&](std::shared_ptr<gfx::Image> mask) { result.set_value(mask); });
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::minutes(5)), std::future_status::ready);
    auto mask = future.get();
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->pixelWidth(), 512);
    ASSERT_EQ(mask->pixelHeight(), 512);
    ASSERT_EQ(mask->format(), gfx::Image::Format::BGRA8Premultiplied);

    for (const Region& r : {Region{"face", 190, 80, 70, 90}, Region{"body", 60, 300, 240, 180}}) {
        auto [share, mean] = coverage(*mask, r, 200);
        EXPECT_GE(share, 0.95) << r.name << " (mean alpha " << mean << ")";
    }
    for (const Region& r :
         {Region{"top-left corner", 0, 0, 24, 24}, Region{"top-right corner", 488, 0, 24, 24}}) {
        auto [share, mean] = coverage(*mask, r, 128);
        EXPECT_LT(mean, 24) << r.name;
        EXPECT_EQ(share, 0) << r.name;
    }
}

} // namespace
