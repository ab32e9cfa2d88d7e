// gaussian_blur beside OpenCV's GaussianBlur with the same kernel size, sigma and replicated border.
// OpenCV runs on one thread, like the library.
#include <tesselo/gaussian.h>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

cv::Mat grain_plane(int width, int height) {
    cv::Mat plane(height, width, CV_8UC1);
    cv::randu(plane, 0, 256);
    return plane;
}

void args(benchmark::internal::Benchmark* b) {
    for (const int kernel : {5, 15}) {
        b->Args({512, 512, kernel});
        b->Args({4000, 3000, kernel});
    }
    b->Unit(benchmark::kMillisecond);
}

void BM_gaussian_blur(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int k = static_cast<int>(state.range(2));
    cv::Mat src = grain_plane(w, h), dst(h, w, CV_8UC1);
    for (auto _ : state) {
        TESSELO::gaussian_blur(src.data, dst.data, w, h, k, 0.0f);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_opencv_GaussianBlur(benchmark::State& state) {
    cv::setNumThreads(1);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int k = static_cast<int>(state.range(2));
    const double sigma = 0.15 * (k - 1) + 0.5;
    cv::Mat src = grain_plane(w, h), dst(h, w, CV_8UC1);
    for (auto _ : state) {
        cv::GaussianBlur(src, dst, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

} // namespace

BENCHMARK(BM_gaussian_blur)->Apply(args);
BENCHMARK(BM_opencv_GaussianBlur)->Apply(args);
