// flood_fill beside OpenCV's floodFill (fixed range, 4-connectivity, mask only) on the same pictures. OpenCV
// fills 3-channel pictures only, so it gets the RGB part, converted once outside the timing. Both reset
// their mask on every iteration.
#include <tesselo/flood_fill.h>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Picture {
    int width;
    int height;
    std::vector<uint8_t> rgba;
    cv::Mat rgb;
};

// kind 0: one soft gradient that the fill covers almost entirely; kind 1: blocks of a few colours, so the
// fill follows a ragged outline.
Picture make_picture(int kind, int width, int height) {
    Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4), {}};
    std::mt19937 rng(11);
    const int block = 6;
    const int bw = width / block + 1;
    std::vector<uint8_t> cells(static_cast<size_t>(bw) * (height / block + 1));
    for (auto& c : cells) {
        c = static_cast<uint8_t>(rng() % 3);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            if (kind == 0) {
                px[0] = static_cast<uint8_t>(100 + (x * 20) / width);
                px[1] = static_cast<uint8_t>(120 + (y * 20) / height);
                px[2] = static_cast<uint8_t>(90 + ((x + y) % 7));
            } else {
                const uint8_t c = cells[static_cast<size_t>(y / block) * bw + x / block];
                px[0] = c == 0 ? 200 : 30;
                px[1] = c == 1 ? 200 : 30;
                px[2] = static_cast<uint8_t>(80 + (x % 5));
            }
            px[3] = 255;
        }
    }
    const cv::Mat rgba(height, width, CV_8UC4, p.rgba.data());
    cv::cvtColor(rgba, p.rgb, cv::COLOR_RGBA2RGB);
    return p;
}

const Picture& picture_for(int64_t kind, int64_t width) {
    static const Picture pictures[] = {make_picture(0, 512, 512), make_picture(0, 4000, 3000),
                                       make_picture(1, 512, 512), make_picture(1, 4000, 3000)};
    return pictures[kind * 2 + (width == 512 ? 0 : 1)];
}

// The seed: the first pixel of the most common block colour in the middle row.
TESSELO::Point seed_for(const Picture& p) {
    for (int x = p.width / 2; x < p.width; ++x) {
        if (p.rgba[(static_cast<size_t>(p.height / 2) * p.width + x) * 4] == 200) {
            return {x, p.height / 2};
        }
    }
    return {p.width / 2, p.height / 2};
}

constexpr int kTolerance = 30;

void BM_flood_fill(benchmark::State& state) {
    const Picture& p = picture_for(state.range(0), state.range(1));
    std::vector<uint8_t> mask(static_cast<size_t>(p.width) * p.height);
    const TESSELO::ImageData image{
        const_cast<uint8_t*>(p.rgba.data()), p.width, p.height, 4, p.width * 4, 0, 0};
    const TESSELO::ImageData mask_image{mask.data(), p.width, p.height, 1, p.width, 0, 0};
    const TESSELO::Point seed = seed_for(p);
    int32_t area = 0;
    for (auto _ : state) {
        std::memset(mask.data(), 0, mask.size());
        TESSELO::Rect bounds;
        area = TESSELO::flood_fill(image, mask_image, seed, bounds, 0, kTolerance);
        benchmark::DoNotOptimize(area);
    }
    state.SetLabel((state.range(0) == 0 ? "gradient " : "blocks ") + std::to_string(p.width) + "x" +
                   std::to_string(p.height) + " area " + std::to_string(area));
    state.SetItemsProcessed(state.iterations() * area);
}

void BM_opencv_floodFill(benchmark::State& state) {
    const Picture& p = picture_for(state.range(0), state.range(1));
    cv::Mat rgb = p.rgb.clone();
    cv::Mat mask(p.height + 2, p.width + 2, CV_8UC1);
    const TESSELO::Point seed = seed_for(p);
    const int flags = 4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8);
    int area = 0;
    for (auto _ : state) {
        mask.setTo(0);
        cv::Rect rect;
        area = cv::floodFill(rgb, mask, cv::Point(seed.x, seed.y), cv::Scalar(), &rect,
                             cv::Scalar::all(kTolerance), cv::Scalar::all(kTolerance), flags);
        benchmark::DoNotOptimize(area);
    }
    state.SetLabel((state.range(0) == 0 ? "gradient " : "blocks ") + std::to_string(p.width) + "x" +
                   std::to_string(p.height) + " area " + std::to_string(area));
    state.SetItemsProcessed(state.iterations() * area);
}

void arguments(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1}) {
        for (int width : {512, 4000}) {
            b->Args({kind, width});
        }
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_flood_fill)->Apply(arguments);
BENCHMARK(BM_opencv_floodFill)->Apply(arguments);

} // namespace
