// Bilinear warps beside OpenCV's warpAffine / warpPerspective (INTER_LINEAR, constant border) on the same
// four-channel buffers, both single-threaded: a turn with a slight zoom, and a keystone, each leaving some of
// the destination to the border.
#include <tesselo/transform.h>
#include <tesselo/warp.h>

#include "ratio_report.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace {

struct Case {
    bool perspective;
    int width;
    int height;
};

// cv::Mat takes rows before columns, hence height first. The upper bound of randu is exclusive, so
// 256 lets bytes reach 255.
cv::Mat random_image(int width, int height) {
    cv::Mat m(height, width, CV_8UC4);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    return m;
}

// Nine floats in row order, used by both libraries; for an affine case run hands OpenCV just the
// first six.
std::array<float, 9> matrix_for(const Case& c) {
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
    std::array<float, 9> m{};
    if (c.perspective) {
        const float from[8] = {0, 0, w, 0, w, h, 0, h};
        // Corners run top-left, top-right, bottom-right, bottom-left as x, y pairs. At 512x512 the
        // top-left goes to (51.2, 25.6) and the top-right to (460.8, 0), while the bottom-right
        // stays put.
        const float to[8] = {0.1f * w, 0.05f * h, 0.9f * w, 0, w, h, 0, 0.95f * h};
        TESSELO::get_perspective_transform(from, to, m.data());
    } else {
        TESSELO::get_rotation_matrix(15.0f, 1.1f, 0.5f * w, 0.5f * h, m.data());
    }
    return m;
}

void run(benchmark::State& state, Case c, bool ours) {
    cv::setNumThreads(1);
    const cv::Mat src = random_image(c.width, c.height);
    cv::Mat dst(c.height, c.width, CV_8UC4);
    const std::array<float, 9> m = matrix_for(c);
    const uint32_t border = 0xFF204060;
    // The same colour as border, lowest byte first: 0xFF204060 gives 0x60 for channel 0, then
    // 0x40, 0x20 and 0xFF. Change both together, or the two sides fill with different colours.
    const cv::Scalar cv_border(0x60, 0x40, 0x20, 0xFF);
    auto once = [&] {
        if (ours && c.perspective) {
            TESSELO::warpperspective_bilinear_c4(src.data, src.cols, src.rows, static_cast<int>(src.step),
                                                 dst.data, dst.cols, dst.rows, static_cast<int>(dst.step),
                                                 m.data(), 0, border);
        } else if (ours) {
            TESSELO::warpaffine_bilinear_c4(src.data, src.cols, src.rows, static_cast<int>(src.step),
                                            dst.data, dst.cols, dst.rows, static_cast<int>(dst.step),
                                            m.data(), 0, border);
        } else if (c.perspective) {
            // The cv::Mat wraps m without copying, and its constructor wants a non-const pointer.
            // Without WARP_INVERSE_MAP the matrix maps source to destination, and OpenCV inverts
            // it inside each timed call.
            cv::warpPerspective(src, dst, cv::Mat(3, 3, CV_32F, const_cast<float*>(m.data())), dst.size(),
                                cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv_border);
        } else {
            cv::warpAffine(src, dst, cv::Mat(2, 3, CV_32F, const_cast<float*>(m.data())), dst.size(),
                           cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv_border);
        }
    };
    // One untimed call first: touching fresh output pages costs more than the work here.
    once();
    for (auto _ : state) {
        once();
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
}

// Initialising this constant registers the benchmarks before main runs them. Both names share a
// base and differ only after the last slash, as in warpaffine_bilinear_c4/512x512/tesselo, because
// RatioReporter pairs results by that split.
const bool registered = [] {
    for (bool perspective : {false, true}) {
        for (auto [w, h] : {std::pair{512, 512}, std::pair{4000, 3000}}) {
            const Case c{perspective, w, h};
            const std::string base =
                std::string(perspective ? "warpperspective_bilinear_c4" : "warpaffine_bilinear_c4") + "/" +
                std::to_string(w) + "x" + std::to_string(h);
            benchmark::RegisterBenchmark((base + "/tesselo").c_str(), run, c, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/opencv").c_str(), run, c, false)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
