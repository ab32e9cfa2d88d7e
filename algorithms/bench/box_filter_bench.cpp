// filter_box beside OpenCV's blur (same window, replicated border) and gaussian_blur_fast beside OpenCV's
// GaussianBlur of the same sigma (kernel size chosen by OpenCV). OpenCV runs on one thread, like the library.
#include <tesselo/box_filter.h>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat grain_plane(int width, int height) {
    cv::Mat plane(height, width, CV_8UC1);
    cv::randu(plane, 0, 256);
    return plane;
}

// Third argument: the radius for the box filters, the sigma for the Gaussians.
void args(benchmark::internal::Benchmark* b, std::initializer_list<int> thirds) {
    for (const int third : thirds) {
        b->Args({512, 512, third});
        b->Args({4000, 3000, third});
    }
    b->Unit(benchmark::kMillisecond);
}

void box_args(benchmark::internal::Benchmark* b) {
    args(b, {2, 10});
}

void sigma_args(benchmark::internal::Benchmark* b) {
    args(b, {2, 8});
}

void BM_filter_box(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int radius = static_cast<int>(state.range(2));
    cv::Mat src = grain_plane(w, h), dst(h, w, CV_8UC1);
    for (auto _ : state) {
        TESSELO::filter_box(src.data, dst.data, w, h, radius);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_opencv_blur(benchmark::State& state) {
    cv::setNumThreads(1);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int side = 2 * static_cast<int>(state.range(2)) + 1;
    cv::Mat src = grain_plane(w, h), dst(h, w, CV_8UC1);
    for (auto _ : state) {
        cv::blur(src, dst, cv::Size(side, side), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_gaussian_blur_fast(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const float sigma = static_cast<float>(state.range(2));
    cv::Mat src = grain_plane(w, h), dst(h, w, CV_8UC1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TESSELO::gaussian_blur_fast(src.data, dst.data, w, h, sigma));
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_opencv_GaussianBlur_sigma(benchmark::State& state) {
    cv::setNumThreads(1);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const double sigma = static_cast<double>(state.range(2));
    cv::Mat src = grain_plane(w, h), dst(h, w, CV_8UC1);
    for (auto _ : state) {
        cv::GaussianBlur(src, dst, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

} // namespace

BENCHMARK(BM_filter_box)->Apply(box_args);
BENCHMARK(BM_opencv_blur)->Apply(box_args);
BENCHMARK(BM_gaussian_blur_fast)->Apply(sigma_args);
BENCHMARK(BM_opencv_GaussianBlur_sigma)->Apply(sigma_args);
