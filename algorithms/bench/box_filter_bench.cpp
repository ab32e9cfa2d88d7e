// filter_box beside OpenCV's blur (same window, replicated border), OpenCV on one thread like the library.
// gaussian_blur_fast, built on the box passes, is timed with the other Gaussians in gaussian_bench.cpp.
#include <tesselo/box_filter.h>

#include "ratio_report.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

// Measures a box blur through one shared body, run, whose last argument picks the library under
// test, so that set-up and loop are identical for both. The benchmarks are registered by the
// initialiser of a namespace-scope constant, before the benchmark runner looks for them.
struct Size {
    int width, height;
};

const Size kSizes[] = {{512, 512}, {4000, 3000}};

void run(benchmark::State& state, Size size, int radius, bool ours) {
    cv::setNumThreads(1);
    cv::Mat src(size.height, size.width, CV_8UC1), dst(size.height, size.width, CV_8UC1);
    cv::randu(src, 0, 256);
    // The window is centred, so radius 2 gives a side of 5 and radius 10 a side of 21.
    const int side = 2 * radius + 1;
    const auto once = [&] {
        if (ours) {
            TESSELO::filter_box(src.data, dst.data, size.width, size.height, radius);
        } else {
            cv::blur(src, dst, cv::Size(side, side), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        }
    };
    // An untimed pass touches the pages of dst first, keeping their page faults out of the
    // measurement.
    once();
    for (auto _ : state) {
        once();
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size.width * size.height);
}

// Two sizes, two radii and two libraries make eight benchmarks. The value itself carries no
// information; it exists so that the lambda runs.
const bool registered = [] {
    for (const Size& size : kSizes) {
        for (const int radius : {2, 10}) {
            const std::string base = "filter_box/r" + std::to_string(radius) + "/" +
                                     std::to_string(size.width) + "x" + std::to_string(size.height);
            benchmark::RegisterBenchmark((base + "/tesselo").c_str(), run, size, radius, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/opencv").c_str(), run, size, radius, false)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
