// flood_fill beside OpenCV's floodFill (fixed range, 4-connectivity, mask only) on the same pictures. OpenCV
// fills 3-channel pictures only, so it gets the RGB part, converted once outside the timing. Both reset
// their mask on every iteration.
//
// Each case also reports `first_ms`, its first iteration in this process: run a case alone
// (--benchmark_filter) for the first call of a fresh process.
#include <tesselo/flood_fill.h>

#include "ratio_report.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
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

// Runs `work` once per iteration; the process's first iteration of case `key` goes into `first_ms`.
template <typename Work> void timed(benchmark::State& state, const std::string& key, Work work) {
    using Clock = std::chrono::steady_clock;
    static std::map<std::string, double> firsts;
    int area = 0;
    for (auto _ : state) {
        const bool first = !firsts.contains(key);
        const Clock::time_point start = first ? Clock::now() : Clock::time_point{};
        area = work();
        benchmark::DoNotOptimize(area);
        if (first) {
            firsts[key] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    state.counters["first_ms"] = firsts[key];
    state.counters["area"] = area;
}

void register_case(int kind, int width) {
    const std::string base = std::string("flood_fill/") + (kind == 0 ? "gradient/" : "blocks/") +
                             (width == 512 ? "512x512" : "4000x3000");
    benchmark::RegisterBenchmark((base + "/tesselo").c_str(), [=](benchmark::State& state) {
        const Picture& p = picture_for(kind, width);
        std::vector<uint8_t> mask(static_cast<size_t>(p.width) * p.height);
        const TESSELO::ImageData image{
            const_cast<uint8_t*>(p.rgba.data()), p.width, p.height, 4, p.width * 4, 0, 0};
        const TESSELO::ImageData mask_image{mask.data(), p.width, p.height, 1, p.width, 0, 0};
        const TESSELO::Point seed = seed_for(p);
        timed(state, base + "/tesselo", [&] {
            std::memset(mask.data(), 0, mask.size());
            TESSELO::Rect bounds;
            return TESSELO::flood_fill(image, mask_image, seed, bounds, 0, kTolerance);
        });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((base + "/opencv").c_str(), [=](benchmark::State& state) {
        cv::setNumThreads(1);
        const Picture& p = picture_for(kind, width);
        cv::Mat rgb = p.rgb.clone();
        // Zeroed here as the vector of the other side is, so neither first iteration pays first touches.
        cv::Mat mask(p.height + 2, p.width + 2, CV_8UC1, cv::Scalar(0));
        const TESSELO::Point seed = seed_for(p);
        const int flags = 4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8);
        timed(state, base + "/opencv", [&] {
            mask.setTo(0);
            cv::Rect rect;
            return cv::floodFill(rgb, mask, cv::Point(seed.x, seed.y), cv::Scalar(), &rect,
                                 cv::Scalar::all(kTolerance), cv::Scalar::all(kTolerance), flags);
        });
    })->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    for (int kind : {0, 1}) {
        for (int width : {512, 4000}) {
            register_case(kind, width);
        }
    }
    return true;
}();

} // namespace
