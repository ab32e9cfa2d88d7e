// Bilinear resizing beside OpenCV's INTER_LINEAR resize on the same buffers, both single-threaded.
// The cases follow the segmentation library's use: a photo down to the model's input, a mask back up.
#include <tesselo/resize.h>

#include "ratio_report.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <random>
#include <string>

namespace {

cv::Mat random_image(int width, int height, int type) {
    cv::Mat m(height, width, type);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    return m;
}

struct Sizes {
    int sw, sh, dw, dh;
};

const Sizes kSizes[] = {{512, 512, 4000, 3000}, {4000, 3000, 512, 512}};

std::string case_name(const char* routine, const Sizes& s) {
    return std::string(routine) + "/" + std::to_string(s.sw) + "x" + std::to_string(s.sh) + "->" +
           std::to_string(s.dw) + "x" + std::to_string(s.dh);
}

void register_pair(const char* routine, int src_type, int dst_type, const Sizes& s,
                   void (*ours)(const cv::Mat&, cv::Mat&), void (*theirs)(const cv::Mat&, cv::Mat&)) {
    const std::string base = case_name(routine, s);
    auto run = [=](benchmark::State& state, void (*fn)(const cv::Mat&, cv::Mat&)) {
        cv::setNumThreads(1);
        const cv::Mat src = random_image(s.sw, s.sh, src_type);
        cv::Mat dst(s.dh, s.dw, dst_type);
        // One untimed call first: touching fresh output pages costs more than the work here.
        fn(src, dst);
        for (auto _ : state) {
            fn(src, dst);
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
    };
    benchmark::RegisterBenchmark((base + "/tesselo").c_str(), run, ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "/opencv").c_str(), run, theirs)->Unit(benchmark::kMillisecond);
}

void ours_c1(const cv::Mat& src, cv::Mat& dst) {
    TESSELO::resize_bilinear_c1(src.data, dst.data, src.cols, src.rows, static_cast<int>(src.step), dst.cols,
                                dst.rows, static_cast<int>(dst.step));
}

void ours_c4(const cv::Mat& src, cv::Mat& dst) {
    TESSELO::resize_bilinear_c4(src.data, dst.data, src.cols, src.rows, static_cast<int>(src.step), dst.cols,
                                dst.rows, static_cast<int>(dst.step), 0);
}

void ours_c4_to_c3(const cv::Mat& src, cv::Mat& dst) {
    TESSELO::resize_bilinear_c4_to_c3(src.data, dst.data, src.cols, src.rows, static_cast<int>(src.step),
                                      dst.cols, dst.rows, static_cast<int>(dst.step), 0);
}

void theirs_resize(const cv::Mat& src, cv::Mat& dst) {
    cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
}

// OpenCV has no single call for it: resize the four channels, then drop the fourth.
void theirs_c4_to_c3(const cv::Mat& src, cv::Mat& dst) {
    thread_local cv::Mat four;
    cv::resize(src, four, dst.size(), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(four, dst, cv::COLOR_RGBA2RGB);
}

const bool registered = [] {
    for (const Sizes& s : kSizes) {
        register_pair("resize_bilinear_c1", CV_8UC1, CV_8UC1, s, ours_c1, theirs_resize);
        register_pair("resize_bilinear_c4", CV_8UC4, CV_8UC4, s, ours_c4, theirs_resize);
        register_pair("resize_bilinear_c4_to_c3", CV_8UC4, CV_8UC3, s, ours_c4_to_c3, theirs_c4_to_c3);
    }
    return true;
}();

} // namespace
