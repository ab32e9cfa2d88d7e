// rgb_to_lab_fast beside OpenCV's 8-bit RGB to Lab conversion on random colours, with prebuilt tables (as a
// caller converting many images would pass them), on one thread each and on four threads each. Every case is
// sized and timed by real time: tesselo converts on threads of its own even for one band, and the calling
// thread's CPU time leaves out whatever worker threads do (on one core OpenCV may get no workers at all).
// Run the four-thread cases on at least four cores (taskset -c 4-7).
#include <tesselo/lab.h>

#include "ratio_report.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

struct Size {
    int width, height;
};

const Size kSizes[] = {{512, 512}, {4000, 3000}};

void register_case(const Size& size, int threads) {
    const std::string base = "rgb_to_lab_fast/" + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + "/" + std::to_string(threads) +
                             (threads == 1 ? "thread" : "threads");
    benchmark::RegisterBenchmark((base + "/tesselo").c_str(),
                                 [=](benchmark::State& state) {
                                     cv::Mat src(size.height, size.width, CV_8UC3),
                                         dst(size.height, size.width, CV_8UC3);
                                     cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(256));
                                     std::vector<int32_t> gamma(256), cube_root(1500);
                                     TESSELO::init_rgb_to_lab_fast(gamma.data(), cube_root.data());
                                     const auto run = [&] {
                                         TESSELO::rgb_to_lab_fast(src.data, dst.data, size.width, size.height,
                                                                  gamma.data(), cube_root.data(), threads);
                                     };
                                     run();
                                     for (auto _ : state) {
                                         run();
                                         benchmark::DoNotOptimize(dst.data);
                                         benchmark::ClobberMemory();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((base + "/opencv").c_str(),
                                 [=](benchmark::State& state) {
                                     cv::setNumThreads(threads);
                                     cv::Mat src(size.height, size.width, CV_8UC3),
                                         dst(size.height, size.width, CV_8UC3);
                                     cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(256));
                                     cv::cvtColor(src, dst, cv::COLOR_RGB2Lab);
                                     for (auto _ : state) {
                                         cv::cvtColor(src, dst, cv::COLOR_RGB2Lab);
                                         benchmark::DoNotOptimize(dst.data);
                                         benchmark::ClobberMemory();
                                     }
                                     cv::setNumThreads(1);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

const bool registered = [] {
    for (const Size& size : kSizes) {
        for (const int threads : {1, 4}) {
            register_case(size, threads);
        }
    }
    return true;
}();

} // namespace
