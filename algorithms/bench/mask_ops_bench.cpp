// dilate_mask and threshold beside OpenCV's dilate (square kernel) and threshold on the same masks,
// both single-threaded. Radius 15 is what the app dilates with; 100 / 255 is its threshold.
#include <tesselo/mask_ops.h>

#include "ratio_report.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <string>

namespace {

// A brushed-looking mask: random grey smoothed into blobs, then cut at the middle grey.
cv::Mat blob_mask(int width, int height) {
    cv::Mat noise(height, width, CV_8UC1);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 6.0);
    cv::Mat mask;
    cv::threshold(noise, mask, 128, 255, cv::THRESH_BINARY);
    return mask;
}

cv::Mat grey_image(int width, int height) {
    cv::Mat m(height, width, CV_8UC1);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    return m;
}

const cv::Size kSizes[] = {{512, 512}, {4000, 3000}};
constexpr int kRadius = 15;

std::string case_name(const char* routine, cv::Size s) {
    return std::string(routine) + "/" + std::to_string(s.width) + "x" + std::to_string(s.height);
}

template <typename Fn>
void register_one(const std::string& name, cv::Mat (*make)(int, int), cv::Size size, Fn fn) {
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        cv::setNumThreads(1);
        const cv::Mat src = make(size.width, size.height);
        cv::Mat dst(size, CV_8UC1);
        // One untimed call first: touching fresh output pages costs more than the work here.
        fn(src, dst);
        for (auto _ : state) {
            fn(src, dst);
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
    })->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    const cv::Mat kernel =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * kRadius + 1, 2 * kRadius + 1));
    for (const cv::Size size : kSizes) {
        const std::string dilate = case_name("dilate_mask_r15", size);
        register_one(dilate + "/tesselo", blob_mask, size, [](const cv::Mat& src, cv::Mat& dst) {
            TESSELO::dilate_mask(src.data, dst.data, src.cols, src.rows, kRadius);
        });
        register_one(dilate + "/opencv", blob_mask, size,
                     [kernel](const cv::Mat& src, cv::Mat& dst) { cv::dilate(src, dst, kernel); });

        const std::string thresh = case_name("threshold", size);
        register_one(thresh + "/tesselo", grey_image, size, [](const cv::Mat& src, cv::Mat& dst) {
            TESSELO::threshold(src.data, dst.data, src.cols, src.rows, 100, 255);
        });
        register_one(thresh + "/opencv", grey_image, size, [](const cv::Mat& src, cv::Mat& dst) {
            cv::threshold(src, dst, 100, 255, cv::THRESH_BINARY);
        });
    }
    return true;
}();

} // namespace
