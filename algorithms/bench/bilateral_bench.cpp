// bilateral_filter (recursive; cost independent of the sigmas) beside OpenCV's bilateralFilter with a
// 5-pixel neighbourhood, its smallest useful one, on three-channel images. OpenCV runs on one thread, like
// the library.
#include <tesselo/bilateral.h>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Times two edge-preserving smoothers on random 8-bit colour noise. The args function gives each
// registered benchmark its width and height, which the bodies read back through range(0) and
// range(1). Pictures are made before the timing loop, so their cost stays out of the result, and
// pixel counts are reported to give a throughput comparable across sizes.
cv::Mat grain_image(int width, int height) {
    cv::Mat image(height, width, CV_8UC3);
    cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
    return image;
}

void args(benchmark::internal::Benchmark* b) {
    b->Args({512, 512});
    b->Args({4000, 3000});
    b->Unit(benchmark::kMillisecond);
}

void BM_bilateral_filter(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    cv::Mat src = grain_image(w, h), dst(h, w, CV_8UC3);
    // These descriptors point straight at the Mats' pixels, so src and dst must outlive them. A
    // freshly allocated Mat has no row padding, hence w * 3 bytes per row.
    const TESSELO::ImageData in{src.data, w, h, 3, w * 3, 0, 0};
    TESSELO::ImageData out{dst.data, w, h, 3, w * 3, 0, 0};
    for (auto _ : state) {
        TESSELO::bilateral_filter(in, out, 0.05f, 0.1f);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_opencv_bilateralFilter(benchmark::State& state) {
    cv::setNumThreads(1);
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    cv::Mat src = grain_image(w, h), dst;
    for (auto _ : state) {
        // dst starts empty: the first pass allocates it, and later passes reuse it because size
        // and type stay the same.
        cv::bilateralFilter(src, dst, 5, 25.0, 5.0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}

} // namespace

BENCHMARK(BM_bilateral_filter)->Apply(args);
BENCHMARK(BM_opencv_bilateralFilter)->Apply(args);
