// canny beside OpenCV's Canny on a textured grey picture. tesselo's detector blurs with the 5 x 5 binomial
// kernel first and uses |gx| + |gy|, so OpenCV runs the same pipeline: GaussianBlur 5 x 5 then Canny with the
// L1 gradient and the same thresholds. One thread each.
#include <tesselo/contrast.h>

#include "ratio_report.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

struct Size {
    int width, height;
};

const Size kSizes[] = {{512, 512}, {4000, 3000}};

// Smoothed noise with some flat blocks: edges of every direction and strength.
cv::Mat picture(const Size& size) {
    cv::Mat noise(size.height, size.width, CV_8UC1);
    cv::randu(noise, 0, 256);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 3.0);
    cv::normalize(noise, noise, 0, 255, cv::NORM_MINMAX);
    for (int y = 0; y < size.height; y += 64) {
        cv::rectangle(noise, cv::Rect(y % size.width, y, 40, 30), cv::Scalar(200), cv::FILLED);
    }
    return noise;
}

constexpr int kLow = 40;
constexpr int kHigh = 100;

void register_case(const Size& size) {
    const std::string base = "canny/" + std::to_string(size.width) + "x" + std::to_string(size.height);
    benchmark::RegisterBenchmark((base + "/tesselo").c_str(), [=](benchmark::State& state) {
        cv::Mat src = picture(size), dst(size.height, size.width, CV_8UC1);
        TESSELO::ImageData in{src.data, size.width, size.height, 1, size.width, 0, 0};
        TESSELO::ImageData out{dst.data, size.width, size.height, 1, size.width, 0, 0};
        TESSELO::canny(in, out, kLow, kHigh);
        for (auto _ : state) {
            TESSELO::canny(in, out, kLow, kHigh);
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "/opencv").c_str(), [=](benchmark::State& state) {
        cv::setNumThreads(1);
        cv::Mat src = picture(size), blurred, dst;
        const auto run = [&] {
            cv::GaussianBlur(src, blurred, cv::Size(5, 5), 0, 0, cv::BORDER_REPLICATE);
            cv::Canny(blurred, dst, kLow, kHigh, 3, false);
        };
        run();
        for (auto _ : state) {
            run();
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    for (const Size& size : kSizes) {
        register_case(size);
    }
    return true;
}();

} // namespace
