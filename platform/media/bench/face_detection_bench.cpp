/*
 * Times face detection on a 12-megapixel photo in two cases: one image object passed to every
 * iteration, and a new object made for each. Both start from the same enlarged photo, skip with an
 * error when it cannot be loaded, and report the faces found in the last iteration as a counter.
 */
#include <media/CascadeFaceDetector.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <filesystem>

namespace {

// The astronaut photo enlarged to 4000 × 3000 (12 megapixels), the size of a phone camera's photo.
std::shared_ptr<gfx::Image> twelveMegapixelPhoto() {
    auto photo = gfx::ImageDecoder::decodeFile(std::filesystem::path(CORVANE_SKIMAGE_DATA) / "astronaut.png")
                     .valueOr(nullptr);
    if (!photo)
        return nullptr;
    auto rgba = photo->converted(gfx::Image::Format::RGBA8);
    // The Mat wraps the pixels of `rgba` without copying them, so `rgba` must outlive it. The cast
    // is needed because the constructor takes a mutable pointer; the resize only reads from it. No
    // row step is given, so rows must be tightly packed.
    cv::Mat source(rgba->pixelHeight(), rgba->pixelWidth(), CV_8UC4,
                   const_cast<std::uint8_t*>(rgba->pixels().data()));
    cv::Mat large;
    cv::resize(source, large, cv::Size(4000, 3000), 0, 0, cv::INTER_CUBIC);
    // The byte count is 4000 × 3000 pixels × 4 bytes = 48,000,000.
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, large.cols, large.rows,
                                  {large.data, large.total() * large.elemSize()});
}

void BM_FaceDetection12MP(benchmark::State& state) {
    auto photo = twelveMegapixelPhoto();
    if (!photo) {
        state.SkipWithError("python3-skimage's astronaut.png is missing");
        return;
    }
    media::CascadeFaceDetector detector;
    size_t faces = 0;
    for (auto _ : state) {
        // The same object goes in each time, so whatever it keeps from an earlier detection is
        // there for the next.
        auto result = detector.detectFaces(*photo);
        faces = result.faces.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["faces"] = double(faces);
}
BENCHMARK(BM_FaceDetection12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// A photo just decoded (premultiplied BGRA, as the JPEG decoder gives it) with no levels made yet: the
// detector pays for the halvings it starts from.
void BM_FaceDetection12MPFreshPhoto(benchmark::State& state) {
    auto photo = twelveMegapixelPhoto();
    if (!photo) {
        state.SkipWithError("python3-skimage's astronaut.png is missing");
        return;
    }
    auto bgra = photo->converted(gfx::Image::Format::BGRA8Premultiplied);
    media::CascadeFaceDetector detector;
    size_t faces = 0;
    for (auto _ : state) {
        // The clock is stopped while the new image is made, so only the detection is timed.
        state.PauseTiming();
        auto fresh = gfx::Image::fromPixels(gfx::Image::Format::BGRA8Premultiplied, bgra->pixelWidth(),
                                            bgra->pixelHeight(), bgra->pixels());
        state.ResumeTiming();
        auto result = detector.detectFaces(*fresh);
        faces = result.faces.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["faces"] = double(faces);
}
BENCHMARK(BM_FaceDetection12MPFreshPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
