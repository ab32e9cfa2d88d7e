// guided_filter_self beside the same filter written with OpenCV's primitives (there is no guided filter in
// OpenCV's main modules): per channel, float box filters with a replicated border for the window means, the
// element-wise coefficient steps, and linear resizing for the subsampled form. RGB pictures, radius 8,
// eps 0.01, one thread each.
//
// Both sides allocate their planes in every call. The process keeps freed memory (no trimming, and blocks up
// to 32 MB from the heap rather than fresh mappings), so that at 512 x 512 neither side is timed faulting in
// new pages on every call, which on a virtual machine costs more than the filtering; at 4000 x 3000 the
// planes are larger than any heap block and both sides still map and fault them in each call.
#include <tesselo/guided_filter.h>

#include "ratio_report.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

struct Size {
    int width, height;
};

const Size kSizes[] = {{512, 512}, {4000, 3000}};
constexpr int kRadius = 8;
constexpr float kEps = 0.01f;

cv::Mat picture(const Size& size) {
    cv::Mat noise(size.height, size.width, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    return noise;
}

cv::Mat opencv_self_plane(const cv::Mat& image, float scale) {
    const auto box = [](const cv::Mat& m, int r) {
        cv::Mat out;
        cv::boxFilter(m, out, CV_32F, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), true,
                      cv::BORDER_REPLICATE);
        return out;
    };
    cv::Mat small = image;
    int r = kRadius;
    if (scale != 1.0f) {
        cv::resize(image, small, cv::Size(), scale, scale, cv::INTER_LINEAR);
        r = static_cast<int>(kRadius * scale + 0.5f);
    }
    const cv::Mat mean = box(small, r);
    const cv::Mat var = box(small.mul(small), r) - mean.mul(mean);
    const cv::Mat a = var / (var + kEps);
    const cv::Mat b = mean - a.mul(mean);
    cv::Mat mean_a = box(a, r), mean_b = box(b, r);
    if (scale != 1.0f) {
        cv::resize(mean_a, mean_a, image.size(), 0, 0, cv::INTER_LINEAR);
        cv::resize(mean_b, mean_b, image.size(), 0, 0, cv::INTER_LINEAR);
    }
    return mean_a.mul(image) + mean_b;
}

void opencv_self(const cv::Mat& src, cv::Mat& dst, float scale) {
    cv::Mat unit;
    src.convertTo(unit, CV_32F, 1.0 / 255.0);
    std::vector<cv::Mat> planes;
    cv::split(unit, planes);
    for (cv::Mat& plane : planes) {
        plane = opencv_self_plane(plane, scale);
    }
    cv::merge(planes, unit);
    unit.convertTo(dst, CV_8U, 255.0);
}

void register_case(const Size& size, float scale) {
    const std::string base = "guided_filter_self/" + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + "/scale" + (scale == 1.0f ? "1" : "0.5");
    benchmark::RegisterBenchmark((base + "/tesselo").c_str(), [=](benchmark::State& state) {
        cv::Mat src = picture(size), dst(size.height, size.width, CV_8UC3);
        TESSELO::ImageData in{src.data, size.width, size.height, 3, 3 * size.width, 0, 0};
        TESSELO::ImageData out{dst.data, size.width, size.height, 3, 3 * size.width, 0, 0};
        TESSELO::guided_filter_self(in, out, kRadius, scale, kEps);
        for (auto _ : state) {
            TESSELO::guided_filter_self(in, out, kRadius, scale, kEps);
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "/opencv").c_str(), [=](benchmark::State& state) {
        cv::setNumThreads(1);
        cv::Mat src = picture(size), dst;
        opencv_self(src, dst, scale);
        for (auto _ : state) {
            opencv_self(src, dst, scale);
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    constexpr int kLargestHeapBlock = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (const Size& size : kSizes) {
        for (const float scale : {1.0f, 0.5f}) {
            register_case(size, scale);
        }
    }
    return true;
}();

} // namespace
