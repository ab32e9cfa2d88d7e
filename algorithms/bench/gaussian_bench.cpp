// The Gaussian blurs beside OpenCV's GaussianBlur with a replicated border, OpenCV on one thread like the
// library: gaussian_blur with the same kernel size and sigma, gaussian_blur_fast with the same sigma (OpenCV
// choosing its kernel size). Random 8-bit planes.
#include <tesselo/box_filter.h>
#include <tesselo/gaussian.h>

#include "ratio_report.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>

namespace {

// Times Gaussian blurs in matched pairs. Each pair is two callables with the same signature, and
// register_pair runs both through one timing body, so the libraries differ only in the call being
// measured. Registration happens while namespace-scope constants are initialised, and the
// callables are stored until the benchmarks run, so they capture their parameters by value.
struct Size {
    int width, height;
};

const Size kSizes[] = {{512, 512}, {4000, 3000}};

cv::Mat grain_plane(const Size& size) {
    cv::Mat plane(size.height, size.width, CV_8UC1);
    cv::randu(plane, 0, 256);
    return plane;
}

using Blur = std::function<void(const cv::Mat& src, cv::Mat& dst)>;

void register_pair(const std::string& base, const Size& size, Blur ours, Blur theirs) {
    // size is copied because the reference passed to register_pair need not be valid when the
    // benchmark runs.
    const auto run = [size](benchmark::State& state, const Blur& blur) {
        cv::setNumThreads(1);
        const cv::Mat src = grain_plane(size);
        // Allocated up front because the tesselo calls write through a raw data pointer and cannot
        // create the Mat themselves.
        cv::Mat dst(size.height, size.width, CV_8UC1);
        // One untimed call first, so first-touch page faults stay out of the timings.
        blur(src, dst);
        for (auto _ : state) {
            blur(src, dst);
            benchmark::DoNotOptimize(dst.data);
            benchmark::ClobberMemory();
        }
        // iterations() is 64-bit and comes first, so the whole product is computed in 64 bits;
        // 4000 x 3000 pixels would overflow an int after 179 iterations.
        state.SetItemsProcessed(state.iterations() * size.width * size.height);
    };
    const std::string name = base + "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
    benchmark::RegisterBenchmark((name + "/tesselo").c_str(), run, ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/opencv").c_str(), run, theirs)->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    for (const Size& size : kSizes) {
        for (const int k : {5, 15}) {
            // This is OpenCV's own default sigma for a kernel size, 0.3 * ((k - 1) * 0.5 - 1) +
            // 0.8, simplified: 1.1 for k = 5 and 2.6 for k = 15.
            const double sigma = 0.15 * (k - 1) + 0.5;
            register_pair(
                "gaussian_blur/k" + std::to_string(k), size,
                [k](const cv::Mat& src, cv::Mat& dst) {
                    TESSELO::gaussian_blur(src.data, dst.data, src.cols, src.rows, k, 0.0f);
                },
                [k, sigma](const cv::Mat& src, cv::Mat& dst) {
                    cv::GaussianBlur(src, dst, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
                });
        }
        for (const int sigma : {2, 8}) {
            register_pair(
                "gaussian_blur_fast/sigma" + std::to_string(sigma), size,
                [sigma](const cv::Mat& src, cv::Mat& dst) {
                    TESSELO::gaussian_blur_fast(src.data, dst.data, src.cols, src.rows,
                                                static_cast<float>(sigma));
                },
                [sigma](const cv::Mat& src, cv::Mat& dst) {
                    // A zero size makes OpenCV derive the kernel from sigma. For 8-bit data it
                    // spans about three sigmas each side: 13 taps for sigma 2 and 49 for sigma 8,
                    // so its work grows with sigma.
                    cv::GaussianBlur(src, dst, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
                });
        }
    }
    return true;
}();

} // namespace
