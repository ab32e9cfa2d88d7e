// One mask request for a 12-megapixel photo (4000 × 3000) through the segmentation class, and the
// class's own share of it: fitting the photo into the square and scaling the mask back up to the
// photo's size, without the engine's run.
#include <OrlinSegmentation/OrlinPortraitSegmentation.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <tesselo/log.h>
#include <tesselo/resize.h>

#include <benchmark/benchmark.h>

#include <future>
#include <vector>

namespace {

const char* kPhoto = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
constexpr int kWidth = 4000, kHeight = 3000;

// The astronaut scaled up to 4000 × 3000, as a decoder hands photos over (premultiplied B, G, R, A).
std::shared_ptr<const gfx::Image> bigPhoto() {
    static const std::shared_ptr<const gfx::Image> photo = []() -> std::shared_ptr<const gfx::Image> {
        auto small = gfx::ImageDecoder::decodeFile(kPhoto);
        if (!small)
            return nullptr;
        auto drawable = small->drawable();
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        TESSELO::resize_bilinear_c4(drawable->pixels().data(), pixels.data(), drawable->pixelWidth(),
                                    drawable->pixelHeight(), drawable->bytesPerRow(), kWidth, kHeight,
                                    kWidth * 4, 0);
        return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, kWidth, kHeight,
                                      std::move(pixels), true);
    }();
    return photo;
}

class BenchSegmentation : public OrlinPortraitSegmentation {
public:
    // The class's steps around the engine's run.
    std::shared_ptr<gfx::Image> ownWork(const gfx::Image& image) const {
        auto square = resizeImageTo512x512(image);
        SegMat::ImageBuffer mask = output(kSide, kSide);
        return cropImageToOriginalAspectRatio(mask, *square, image.size());
    }

protected:
    std::filesystem::path modelsBundlePath() const override { return ORLIN_MODELS_BUNDLE; }
};

void BM_ClassRequest12MP(benchmark::State& state) {
    TESSELO::log_set_callback(nullptr);
    auto photo = bigPhoto();
    if (!photo) {
        state.SkipWithError("the photo is missing (python3-skimage)");
        return;
    }
    static auto segmentation = OrlinPortraitSegmentation::create<BenchSegmentation>();
    auto request = [&] {
        std::promise<std::shared_ptr<gfx::Image>> done;
        segmentation->maskForImage(photo, [&](std::shared_ptr<gfx::Image> mask) { done.set_value(mask); });
        return done.get_future().get();
    };
    if (!request()) { // also waits for the models
        state.SkipWithError("no mask: run scripts/setup for the default model");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(request());
}

void BM_ClassOwnWork12MP(benchmark::State& state) {
    auto photo = bigPhoto();
    if (!photo) {
        state.SkipWithError("the photo is missing (python3-skimage)");
        return;
    }
    BenchSegmentation segmentation;
    for (auto _ : state)
        benchmark::DoNotOptimize(segmentation.ownWork(*photo));
}

BENCHMARK(BM_ClassRequest12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClassOwnWork12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
