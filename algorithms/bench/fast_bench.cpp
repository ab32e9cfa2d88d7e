// fast_9_16 beside OpenCV's FAST (9 of 16, with non-maximum suppression) on a textured grey picture, both on
// one thread and with the same threshold.
#include <tesselo/fast.h>

#include "ratio_report.h"

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

// Times corner detection on smoothed random noise at two sizes. For each size register_case adds
// one benchmark per library, and each makes its picture before timing and reports how many corners
// it found, so that a speed difference can be read beside the amount of output.
struct Size {
    int width, height;
};

const Size kSizes[] = {{512, 512}, {4000, 3000}};

cv::Mat picture(const Size& size) {
    cv::Mat noise(size.height, size.width, CV_8UC1);
    cv::randu(noise, 0, 256);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 1.5);
    // Blurring noise pulls its values towards the middle grey. Stretching them back to 0..255
    // restores enough contrast for differences to exceed the threshold.
    cv::normalize(noise, noise, 0, 255, cv::NORM_MINMAX);
    return noise;
}

constexpr int kThreshold = 20;

void register_case(const Size& size) {
    const std::string base = "fast_9_16/" + std::to_string(size.width) + "x" + std::to_string(size.height);
    // Capturing by value copies the Size and the name, which is necessary because the body runs
    // after register_case has returned.
    benchmark::RegisterBenchmark((base + "/tesselo").c_str(), [=](benchmark::State& state) {
        const cv::Mat src = picture(size);
        std::vector<TESSELO::KeyPoint> keypoints;
        for (auto _ : state) {
            TESSELO::fast_9_16(src.data, keypoints, size.width, size.height, 1, size.width, 0, kThreshold,
                               true, nullptr);
            benchmark::DoNotOptimize(keypoints.data());
        }
        // Read after the loop, so this is the count from the last iteration rather than a sum.
        state.counters["corners"] = static_cast<double>(keypoints.size());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "/opencv").c_str(), [=](benchmark::State& state) {
        cv::setNumThreads(1);
        const cv::Mat src = picture(size);
        std::vector<cv::KeyPoint> keypoints;
        for (auto _ : state) {
            cv::FAST(src, keypoints, kThreshold, true, cv::FastFeatureDetector::TYPE_9_16);
            benchmark::DoNotOptimize(keypoints.data());
        }
        state.counters["corners"] = static_cast<double>(keypoints.size());
    })->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    for (const Size& size : kSizes) {
        register_case(size);
    }
    return true;
}();

} // namespace
