// find_blob_contours beside OpenCV's findContours on the same masks, mode and method.
#include <tesselo/contours.h>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Times contour tracing on two kinds of synthetic binary mask, one smooth and one ragged. The
// arguments function lists the cases, mask_for turns a case's kind and width into a mask that both
// libraries share, and label writes the case into the report after the loop. Masks are built once
// per process and must stay unmodified, since later benchmarks read the same pixels.
struct Mask {
    int width;
    int height;
    std::vector<uint8_t> pixels;
};

// A cut-out subject: one large smooth region with a few holes and islands, like a portrait mask.
Mask subject_mask(int width, int height) {
    Mask m{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
    const double cx = width * 0.5, cy = height * 0.55;
    const double rx = width * 0.3, ry = height * 0.4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The body is an ellipse in normalised coordinates: a pixel is inside when u * u + v *
            // v is below 1. The head is a circle whose radius is 0.12 of the width, tested the
            // same way.
            const double u = (x - cx) / rx, v = (y - cy) / ry;
            const double head = ((x - cx) * (x - cx) + (y - height * 0.2) * (y - height * 0.2)) /
                                (width * 0.12 * width * 0.12);
            bool on = u * u + v * v < 1.0 || head < 1.0;
            // The hole is cut after the body is drawn. Its centre has u = 0.12 / 0.3 = 0.4 and v =
            // 0.05 / 0.4 = 0.125, well inside the ellipse, so it is fully enclosed.
            const double hx = (x - width * 0.62) / (width * 0.04), hy = (y - height * 0.6) / (height * 0.05);
            if (hx * hx + hy * hy < 1.0) {
                on = false; // a hole
            }
            // The island's centre has u = 0.4 / 0.3, about 1.33, which is outside the ellipse, so
            // it forms a separate region.
            const double ix = (x - width * 0.9) / (width * 0.03), iy = (y - height * 0.3) / (height * 0.03);
            if (ix * ix + iy * iy < 1.0) {
                on = true; // an island
            }
            m.pixels[static_cast<size_t>(y) * width + x] = on ? 255 : 0;
        }
    }
    return m;
}

// Blocky noise: thousands of small regions, holes and nested borders.
Mask noise_mask(int width, int height) {
    Mask m{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
    // The fixed seed gives the same noise in every run, so timings can be compared between runs.
    std::mt19937 rng(7);
    const int block = 4;
    // Rounds up so that a partial block at the right edge still has a cell; 512 gives 128 and 4000
    // gives 1000.
    const int bw = (width + block - 1) / block;
    std::vector<uint8_t> cells(static_cast<size_t>(bw) * ((height + block - 1) / block));
    for (auto& c : cells) {
        c = static_cast<uint8_t>(rng() % 2 ? 255 : 0);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // At width 512, pixel x = 5, y = 9 reads cell row 2, column 1, which is index 2 * 128
            // + 1 = 257.
            m.pixels[static_cast<size_t>(y) * width + x] =
                cells[static_cast<size_t>(y / block) * bw + x / block];
        }
    }
    return m;
}

const Mask& mask_for(int64_t kind, int64_t width) {
    // The first call builds all four masks, so callers must fetch theirs before the timing loop.
    static const Mask masks[] = {subject_mask(512, 512), subject_mask(4000, 3000), noise_mask(512, 512),
                                 noise_mask(4000, 3000)};
    // The order of the array matters: kind 1 at width 4000 gives 1 * 2 + 1 = 3, the large noise
    // mask. Any width other than 512 selects the large one.
    return masks[kind * 2 + (width == 512 ? 0 : 1)];
}

void label(benchmark::State& state, const Mask& m) {
    state.SetLabel(std::string(state.range(0) == 0 ? "subject " : "noise ") + std::to_string(m.width) + "x" +
                   std::to_string(m.height) + " mode " + std::to_string(state.range(3)) + " method " +
                   std::to_string(state.range(4)));
    state.SetItemsProcessed(state.iterations() * m.width * m.height);
}

void BM_find_blob_contours(benchmark::State& state) {
    const Mask& m = mask_for(state.range(0), state.range(1));
    TESSELO::Contours contours;
    for (auto _ : state) {
        TESSELO::find_blob_contours(m.pixels.data(), contours, m.width, m.height, m.width,
                                    static_cast<int32_t>(state.range(3)),
                                    static_cast<int32_t>(state.range(4)));
        benchmark::DoNotOptimize(contours.data());
    }
    label(state, m);
}

void BM_opencv_findContours(benchmark::State& state) {
    const Mask& m = mask_for(state.range(0), state.range(1));
    // Wraps the shared mask without copying it. The const_cast is there because the Mat
    // constructor takes a mutable pointer.
    const cv::Mat mask(m.height, m.width, CV_8UC1, const_cast<uint8_t*>(m.pixels.data()));
    std::vector<std::vector<cv::Point>> contours;
    for (auto _ : state) {
        cv::findContours(mask, contours, static_cast<int>(state.range(3)), static_cast<int>(state.range(4)));
        benchmark::DoNotOptimize(contours.data());
    }
    label(state, m);
}

// kind (0 subject, 1 noise), width, height, mode, method; mode 1 method 1 is what the app asks for.
void arguments(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1}) {
        for (auto [w, h] : {std::pair{512, 512}, std::pair{4000, 3000}}) {
            // In OpenCV's terms this is RETR_LIST with CHAIN_APPROX_NONE, and the next is
            // RETR_TREE with CHAIN_APPROX_SIMPLE, which builds the full nesting and compresses
            // straight runs.
            b->Args({kind, w, h, 1, 1});
            b->Args({kind, w, h, 3, 2});
        }
    }
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_find_blob_contours)->Apply(arguments);
BENCHMARK(BM_opencv_findContours)->Apply(arguments);

} // namespace
