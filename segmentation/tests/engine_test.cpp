// The segmentation and matting engine over the generated test models:
//  - test_seg: class 1 = normalised first plane, class 0 = 0 (so content of a bright image is
//    foreground and the zeroed margins tie, i.e. background);
//  - test_seg_single: score = 0.05·x0 + 0.1·x1 + 0.2·x2 + 0.5;
//  - test_matting: alpha = 0.1·(first image plane) + 0.5·mask;
//  - test_seg_broken: declares more output than it computes, so inference fails.
#include "SegMattingData.h"

#include <OrlinSegmentation/SegMat.h>
#include <tesselo/log.h>
#include <tesselo/resize.h>
#include <tesselo/utilities.h>

#include <sched.h>
#include <unistd.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The callback receives no context of its own, so the text is gathered in a global. It grows until
// someone clears it; tests that compare the log clear it just before the call they check.
std::string g_log;

void captureLog(const char* format, va_list args) {
    // Longer messages are cut to 1023 characters, not overrun.
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    g_log += line;
}

// Returns a temporary string; callers take its c_str() inside the call's own argument list, where
// it lives until the call has returned.
std::string modelPath(const char* name) {
    return std::string(ORLIN_TEST_MODEL_DIR) + "/" + name;
}

// The engine's per-plane normalisation, written out independently.
constexpr double kSegScale[3] = {0.017124753, 0.017507004, 0.019753087};
constexpr double kSegOffset[3] = {-2.117904, -2.0357144, -2.045037};
// Only the first plane is needed, because the matting test model ignores the other two.
constexpr double kMattingScale0 = 0.017125, kMattingOffset0 = -2.1179342;
// About 0.9996, not 1: the mask's 255 is scaled by a rounded factor, and the expected alphas must
// carry the same small difference.
constexpr double kMaskForeground = 255 * 0.00392;

// Expected byte for an expected float value; refuses values too close to a byte boundary to be decided
// robustly in double precision (the engine works in single precision).
int expectedByte(double value) {
    // Truncates instead of rounding and saturates at both ends: 0.5 gives 127.5 and so 127, 1.2
    // gives 255 and -0.2 gives 0. Saturated values skip the boundary check below, where a tiny
    // error could change the byte.
    double scaled = value * 255.0;
    if (scaled <= 0)
        return 0;
    if (scaled >= 255)
        return 255;
    double fraction = scaled - std::floor(scaled);
    EXPECT_TRUE(fraction > 0.01 && fraction < 0.99) << "test value too close to a byte boundary: " << scaled;
    return static_cast<int>(scaled);
}

// Pixels stored row after row without padding, so the stride is width times channels. Tests that
// need padded rows build their ImageData by hand.
struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;

    Image(int w, int h, int c, uint8_t fill = 0)
        : width(w), height(h), channels(c), pixels(static_cast<size_t>(w) * h * c, fill) {}
    // Only points into `pixels`: the Image must outlive the result, and its vector must not be
    // resized meanwhile.
    TESSELO::ImageData data(int mode = 0) {
        return {pixels.data(), width, height, channels, width * channels, 0, mode};
    }
    uint8_t at(int x, int y, int c = 0) const {
        return pixels[(static_cast<size_t>(y) * width + x) * channels + c];
    }
};

Image uniform(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Image image(w, h, 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = 255;
    }
    return image;
}

// Both engines are loaded once and shared by the suite's tests, so a run leaves its geometry and
// buffers behind in them. A test must therefore inspect that state right after its own run.
class EngineTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        TESSELO::log_set_callback(captureLog);
        // This engine has matting on and a two-class segmentation model; the one below has no
        // matting model and reads one score per pixel, as its last argument says.
        s_matting = SegMat::seg_matting_init(modelPath("test_seg.model").c_str(),
                                             modelPath("test_matting.model").c_str(), 320, 512, true, true);
        s_single = SegMat::seg_matting_init(modelPath("test_seg_single.model").c_str(), nullptr, 320, 512,
                                            false, false);
    }
    static void TearDownTestSuite() {
        SegMat::seg_matting_release(s_matting);
        SegMat::seg_matting_release(s_single);
        TESSELO::log_set_callback(nullptr);
    }
    // A fatal failure here keeps the test body from running, so the tests may use the handles
    // without checking them. Clearing the log removes what the loading wrote.
    void SetUp() override {
        ASSERT_NE(s_matting, nullptr);
        ASSERT_NE(s_single, nullptr);
        g_log.clear();
    }

    // The public interface gives an opaque pointer; the cast opens its internal state to the
    // geometry test.
    static SegMat::Seg_matting_data& matting() { return *static_cast<SegMat::Seg_matting_data*>(s_matting); }

    static inline void* s_matting = nullptr;
    static inline void* s_single = nullptr;
};

TEST_F(EngineTest, LetterboxGeometryAndTheCoarseMaskSeenThroughTheMattingInput) {
    struct Case {
        int width, height;
        int mattingWidth, mattingHeight, mattingLeft, mattingRight, mattingTop, mattingBottom;
        int segWidth, segHeight, segLeft, segRight, segTop, segBottom;
        int maskLeft, maskTop, maskWidth, maskHeight;
    };
    // For 1000 x 700 the matting side is 700 · 512 / 1000 = 358.4, cut to 358, with margins of 77
    // and 77. The segmentation side is pinned at 223, although exact arithmetic gives 224; the 97
    // spare rows split into 48 and 49, the odd one at the bottom. The mask is 223 · 512 / 320 =
    // 356.8, cut to 356, and starts at (512 - 356) / 2 = 78. The second case is the same turned by
    // 90 degrees.
    const Case cases[] = {
        {1000, 700, 512, 358, 0, 0, 77, 77, 320, 223, 0, 0, 48, 49, 0, 78, 512, 356},
        {700, 1000, 358, 512, 77, 77, 0, 0, 223, 320, 48, 49, 0, 0, 78, 0, 356, 512},
        {512, 512, 512, 512, 0, 0, 0, 0, 320, 320, 0, 0, 0, 0, 0, 0, 512, 512},
        {10, 10, 512, 512, 0, 0, 0, 0, 320, 320, 0, 0, 0, 0, 0, 0, 512, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // White all over makes the whole content foreground, so the mask's edges show exactly
        // where the content was placed.
        Image input = uniform(c.width, c.height, 255, 255, 255);
        Image output(c.mattingWidth, c.mattingHeight, 1);
        auto in = input.data();
        auto out = output.data();
        g_log.clear();
        ASSERT_EQ(SegMat::seg_matting_run(s_matting, in, out), 0);
        EXPECT_EQ(g_log, "start!\nrun done!\n");

        // The engine keeps the geometry of its latest run, so these fields belong to the call just
        // made.
        const auto& d = matting();
        EXPECT_EQ(d.image_width, c.width);
        EXPECT_EQ(d.image_height, c.height);
        EXPECT_EQ((std::vector{d.matting_width, d.matting_height, d.matting_left, d.matting_right,
                               d.matting_top, d.matting_bottom}),
                  (std::vector{c.mattingWidth, c.mattingHeight, c.mattingLeft, c.mattingRight, c.mattingTop,
                               c.mattingBottom}));
        EXPECT_EQ((std::vector{d.seg_width, d.seg_height, d.seg_left, d.seg_right, d.seg_top, d.seg_bottom}),
                  (std::vector{c.segWidth, c.segHeight, c.segLeft, c.segRight, c.segTop, c.segBottom}));

        // What the matting network was given as "mask": the coarse mask's rectangle, 255 · 0.00392 inside.
        const float* mask = d.matting_mask_host->host().data();
        // Mismatches are counted, not reported one by one: a shifted mask could otherwise print up
        // to 262144 failures.
        int wrong = 0;
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 512; ++x) {
                bool inside = x >= c.maskLeft && x < c.maskLeft + c.maskWidth && y >= c.maskTop &&
                              y < c.maskTop + c.maskHeight;
                // Computed in single precision like the network's input, which is why an exact
                // comparison holds.
                float expected = inside ? 255.0f * 0.00392f : 0.0f;
                wrong += mask[y * 512 + x] != expected;
            }
        }
        EXPECT_EQ(wrong, 0);

        // The output: the matting content region, where alpha = 0.1·x0 + 0.5·mask, with the margins cut away.
        double x0 = 255 * kMattingScale0 + kMattingOffset0;
        // x0 is about 2.249, so inside the mask alpha is 0.2249 + 0.4998 = 0.7247, which is 184.8
        // and gives 184; outside it is 57.3 and gives 57.
        int withMask = expectedByte(0.1 * x0 + 0.5 * kMaskForeground);
        int imageOnly = expectedByte(0.1 * x0);
        Image expectedAlpha(c.mattingWidth, c.mattingHeight, 1);
        for (int y = 0; y < c.mattingHeight; ++y) {
            for (int x = 0; x < c.mattingWidth; ++x) {
                // Moves from the output back to the 512 x 512 network input by adding the margins.
                // For 1000 x 700 row 0 becomes 77, one above the mask's first row 78, and row 357
                // becomes 434, one below its last, so the output's first and last rows carry the
                // image part only.
                int mx = x + c.mattingLeft, my = y + c.mattingTop;
                bool inside = mx >= c.maskLeft && mx < c.maskLeft + c.maskWidth && my >= c.maskTop &&
                              my < c.maskTop + c.maskHeight;
                expectedAlpha.pixels[static_cast<size_t>(y) * c.mattingWidth + x] =
                    static_cast<uint8_t>(inside ? withMask : imageOnly);
            }
        }
        Image expected(c.mattingWidth, c.mattingHeight, 1);
        // The sizes are equal, but the expected picture takes the same scaling step as the result,
        // so any rounding in that step is on both sides and the comparison can be exact.
        TESSELO::resize_bilinear_c1(expectedAlpha.pixels.data(), expected.pixels.data(), c.mattingWidth,
                                    c.mattingHeight, c.mattingWidth, c.mattingWidth, c.mattingHeight,
                                    c.mattingWidth);
        EXPECT_EQ(output.pixels, expected.pixels);
    }
}

TEST_F(EngineTest, SingleScoreModeNormalisesEachPlaneHonoursTheModeAndSaturates) {
    struct Case {
        uint8_t r, g, b;
        int mode;
    };
    const Case cases[] = {
        {200, 50, 10, 0},   {200, 50, 10, 1}, // mode 1 exchanges the first and third channels
        {255, 255, 255, 0},                   // score above 1: 255, not the low byte of 370
        {0, 0, 0, 0},                         // score below 0: 0
        {90, 140, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + " mode " +
                     std::to_string(c.mode));
        Image input = uniform(64, 48, c.r, c.g, c.b);
        // Filled with 85, which none of the cases expects, so a pixel left unwritten fails. The
        // shape differs from the input's, but a uniform picture stays uniform when scaled; margins
        // that had not been cut away would show as other values at the edges.
        Image output(31, 17, 1, 0x55);
        auto in = input.data(c.mode);
        auto out = output.data();
        ASSERT_EQ(SegMat::seg_matting_run(s_single, in, out), 0);

        // For 200, 50, 10 the score is about 0.080 in mode 0, byte 20, and about 0.668 in mode 1,
        // byte 170, so ignoring the mode cannot pass.
        double planes[3] = {double(c.mode == 1 ? c.b : c.r), double(c.g), double(c.mode == 1 ? c.r : c.b)};
        const double weights[3] = {0.05, 0.1, 0.2};
        double score = 0.5;
        for (int p = 0; p < 3; ++p)
            score += weights[p] * (planes[p] * kSegScale[p] + kSegOffset[p]);
        int expected = expectedByte(score);
        for (uint8_t value : output.pixels)
            ASSERT_EQ(value, expected);
    }
}

TEST_F(EngineTest, WithoutMattingATwoClassModelGivesItsForegroundMaskScaledToTheOutput) {
    // test_seg scores class 1 by the first plane: bright content is foreground, dark is not. Read as
    // one score per pixel, its interleaved output would give stripes.
    void* handle =
        SegMat::seg_matting_init(modelPath("test_seg.model").c_str(), nullptr, 320, 512, false, true);
    // This test loads its own engine, because neither shared one combines a two-class model with
    // matting off, and so it must release it too.
    ASSERT_NE(handle, nullptr);
    Image input = uniform(300, 200, 0, 0, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
            for (int c = 0; c < 3; ++c)
                input.pixels[(static_cast<size_t>(y) * 300 + x) * 4 + c] = 255;
    Image output(150, 100, 1, 0x55);
    auto in = input.data();
    auto out = output.data();
    EXPECT_EQ(SegMat::seg_matting_run(handle, in, out), 0);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 150; ++x) {
            // The border at input row 100 of 200 lands at output row 50 of 100. Rows 45 to 54 are
            // left unchecked, since scaling to 320 and back blends the two halves there.
            if (y < 45) {
                ASSERT_EQ(output.at(x, y), 255) << x << "," << y;
            } else if (y > 54) {
                ASSERT_EQ(output.at(x, y), 0) << x << "," << y;
            }
        }
    }
    SegMat::seg_matting_release(handle);
}

TEST_F(EngineTest, OutputKeepsTheImagesLeftAndRight) {
    // Left half white, right half black; in single-score mode these give 255 and 0.
    Image input = uniform(200, 100, 0, 0, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            for (int c = 0; c < 3; ++c)
                input.pixels[(static_cast<size_t>(y) * 200 + x) * 4 + c] = 255;
    // Same size as the input, so the columns correspond directly and the border stays at 100.
    Image output(200, 100, 1);
    auto in = input.data();
    auto out = output.data();
    ASSERT_EQ(SegMat::seg_matting_run(s_single, in, out), 0);
    // The sampled columns lie at least 10 pixels from the border and from the edges, clear of
    // blending. A mirrored result would exchange the 255s and the 0s.
    for (int y = 0; y < 100; y += 9) {
        EXPECT_EQ(output.at(10, y), 255);
        EXPECT_EQ(output.at(90, y), 255);
        EXPECT_EQ(output.at(110, y), 0);
        EXPECT_EQ(output.at(190, y), 0);
    }
}

TEST_F(EngineTest, ResultIsScaledToTheOutputsSizeAndStride) {
    Image input = uniform(300, 200, 255, 255, 255);
    const int width = 45, height = 30, stride = 64;
    // Each row has 45 pixels and 19 bytes of padding. The fill value marks the padding, which
    // belongs to the caller and must come back unchanged.
    std::vector<uint8_t> buffer(static_cast<size_t>(stride) * height, 0xAB);
    TESSELO::ImageData out{buffer.data(), width, height, 1, stride, 0, 0};
    auto in = input.data();
    ASSERT_EQ(SegMat::seg_matting_run(s_matting, in, out), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = width; x < stride; ++x)
            ASSERT_EQ(buffer[static_cast<size_t>(y) * stride + x], 0xAB) << "padding was written";
    }
    // Middle rows lie inside the coarse mask.
    double x0 = 255 * kMattingScale0 + kMattingOffset0;
    // Row 15, column 22, so byte 15 · 64 + 22 = 982. An engine that ignored the stride would have
    // put another pixel there.
    EXPECT_EQ(buffer[static_cast<size_t>(height / 2) * stride + width / 2],
              expectedByte(0.1 * x0 + 0.5 * kMaskForeground));
}

TEST_F(EngineTest, BadRequestsLogTheirMessageReturnOneAndLeaveTheOutputAlone) {
    Image good = uniform(10, 10, 1, 2, 3);
    Image narrow = uniform(9, 10, 1, 2, 3);
    Image low = uniform(10, 9, 1, 2, 3);
    Image rgb(10, 10, 3, 9);
    // For the segmentation input the height would be 10 · 320 / 4000 = 0.8, which is cut to 0.
    // Matting alone would still leave one row, as 10 · 512 / 4000 is 1.28.
    Image sliver = uniform(4000, 10, 1, 2, 3); // too thin to scale: a side would vanish
    Image mask(10, 10, 1, 0x77);
    Image rgbaOut(10, 10, 4, 0x77);

    // The valid pair from which the bad requests are derived, mostly by changing one field, so
    // that each message can be tied to one cause. The copies still point at the same pixels, so
    // checking `mask` covers them.
    auto in = good.data();
    auto out = mask.data();
    struct Case {
        const char* name;
        TESSELO::ImageData input;
        TESSELO::ImageData output;
        void* handle;
        const char* message;
    };
    TESSELO::ImageData nullInput = in;
    nullInput.data = nullptr;
    TESSELO::ImageData nullOutput = out;
    nullOutput.data = nullptr;
    TESSELO::ImageData negativeOutput = out;
    negativeOutput.width = -1;
    TESSELO::ImageData emptyOutput = out;
    emptyOutput.width = 0;
    emptyOutput.height = 0;
    TESSELO::ImageData flatOutput = out;
    flatOutput.height = 0;
    TESSELO::ImageData shortOutputStride = out;
    // One byte less than the 10 that a row of the mask needs.
    shortOutputStride.stride = 9;
    TESSELO::ImageData zeroOutputStride = out;
    zeroOutputStride.stride = 0;
    TESSELO::ImageData shortInputStride = in;
    // A row needs 10 pixels of 4 bytes, so 40 is the smallest valid stride and 39 falls just
    // short.
    shortInputStride.stride = 39;
    TESSELO::ImageData zeroInputStride = in;
    zeroInputStride.stride = 0;
    // The last rows also fix the order of the checks: with a null handle, a bad input or mode is
    // still the one reported, so the handle is looked at after both.
    const Case cases[] = {
        {"9 wide", narrow.data(), out, s_matting, "input format error!\n"},
        {"9 high", low.data(), out, s_matting, "input format error!\n"},
        {"three channels", rgb.data(), out, s_matting, "input format error!\n"},
        {"null input", nullInput, out, s_matting, "input format error!\n"},
        {"sliver", sliver.data(), out, s_matting, "input format error!\n"},
        {"sliver without matting", sliver.data(), out, s_single, "input format error!\n"},
        {"input stride shorter than a row", shortInputStride, out, s_matting, "input format error!\n"},
        {"input stride 0", zeroInputStride, out, s_matting, "input format error!\n"},
        {"null output", in, nullOutput, s_matting, "output format error!\n"},
        {"0 x 0 output", in, emptyOutput, s_matting, "output format error!\n"},
        {"output without rows", in, flatOutput, s_matting, "output format error!\n"},
        {"output stride shorter than a row", in, shortOutputStride, s_matting, "output format error!\n"},
        {"output stride 0", in, zeroOutputStride, s_matting, "output format error!\n"},
        {"four-channel output", in, rgbaOut.data(), s_matting, "output format error!\n"},
        {"negative output", in, negativeOutput, s_matting, "output format error!\n"},
        {"mode 2", good.data(2), out, s_matting, "input mode must 0 or 1\n"},
        {"mode -1", good.data(-1), out, s_matting, "input mode must 0 or 1\n"},
        {"null handle", in, out, nullptr, "handle is invalild\n"},
        {"null handle, bad input", narrow.data(), out, nullptr, "input format error!\n"},
        {"null handle, bad mode", good.data(2), out, nullptr, "input mode must 0 or 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        TESSELO::ImageData output = c.output;
        EXPECT_EQ(SegMat::seg_matting_run(c.handle, c.input, output), 1);
        // The start line comes before the checks, so refused requests log it as well; an exact
        // match also rules out a second message.
        EXPECT_EQ(g_log, std::string("start!\n") + c.message);
        EXPECT_TRUE(std::all_of(mask.pixels.begin(), mask.pixels.end(), [](uint8_t v) { return v == 0x77; }));
        EXPECT_TRUE(
            std::all_of(rgbaOut.pixels.begin(), rgbaOut.pixels.end(), [](uint8_t v) { return v == 0x77; }));
    }

    // The smallest accepted input.
    g_log.clear();
    // Both sides are exactly 10, one more than the refused 9. The run also shows that the refusals
    // left the shared engine usable.
    EXPECT_EQ(SegMat::seg_matting_run(s_matting, in, out), 0);
    EXPECT_EQ(g_log, "start!\nrun done!\n");
}

// Has no shared engines: these tests load their own, because the log of the loading is what they
// examine.
class EngineInitTest : public testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        TESSELO::log_set_callback(captureLog);
    }
    void TearDown() override { TESSELO::log_set_callback(nullptr); }
    testkit::TemporaryFolder m_folder;
};

TEST_F(EngineInitTest, LoadFailuresLogTheirStageAndGiveNull) {
    std::string garbage = (m_folder / "garbage.model").string();
    {
        // The block closes the file, so all its bytes are on disk before an engine reads it.
        std::ofstream file(garbage, std::ios::binary);
        // 4096 bytes are 256 whole blocks, so the file deciphers without completion, but what
        // comes out is no model. The failure thus comes after the reading, and nothing is expected
        // on the standard output.
        for (int i = 0; i < 4096; ++i)
            file.put(static_cast<char>((i * 73 + 11) & 0xff));
    }
    const std::string seg = modelPath("test_seg.model"), matting = modelPath("test_matting.model");
    const std::string missing = (m_folder / "missing.model").string();
    struct Case {
        const char* name;
        std::string segPath, mattingPath;
        bool useMatting;
        const char* message;
        std::string stdoutText;
    };
    // "create buffer" stands for a file that cannot be read or deciphered into a model, "create
    // session" for a model that loads but does not fit its role. The segmentation model is
    // reported first, so a fault in the matting model shows only when the segmentation file is
    // good.
    const Case cases[] = {
        {"missing seg", missing, matting, true, "seg create buffer error!\n",
         "Can not open file " + missing + "\nfile name error!\n"},
        {"missing matting", seg, missing, true, "matting create buffer error!\n",
         "Can not open file " + missing + "\nfile name error!\n"},
        {"undecipherable seg", garbage, matting, true, "seg create buffer error!\n", ""},
        {"undecipherable matting", seg, garbage, true, "matting create buffer error!\n", ""},
        // A model that breaks the contract: no "image"/"mask" inputs, or the wrong input size.
        {"seg model as matting", seg, seg, true, "matting create session error!\n", ""},
        {"matting model as seg", matting, matting, true, "seg create session error!\n", ""},
        {"single-score seg with matting", modelPath("test_seg_single.model"), matting, true,
         "seg create session error!\n", ""},
    };
    // The count depends on the CPUs of the machine, so the expected line is built from the
    // engine's own answer.
    const std::string threads = "thread num: " + std::to_string(SegMat::seg_matting_default_threads()) + "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        testing::internal::CaptureStdout();
        void* handle =
            SegMat::seg_matting_init(c.segPath.c_str(), c.mattingPath.c_str(), 320, 512, c.useMatting, true);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.stdoutText);
        EXPECT_EQ(handle, nullptr);
        // The handle is null here, so this also requires the release to accept null.
        SegMat::seg_matting_release(handle);
        // Exactly one message after the thread line: the load stops at the first stage that fails.
        EXPECT_EQ(g_log, threads + c.message);
    }

    g_log.clear();
    // The same good files and arguments load here, so the failures above come from the file
    // exchanged in each case and not from the setup.
    void* handle = SegMat::seg_matting_init(seg.c_str(), matting.c_str(), 320, 512, true, true);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(g_log, threads + "init done!\n");
    SegMat::seg_matting_release(handle);
}

TEST_F(EngineInitTest, InferenceFailureIsLoggedAndTheRunFailsWithTheOutputUntouched) {
    void* handle = SegMat::seg_matting_init(modelPath("test_seg_broken.model").c_str(),
                                            modelPath("test_matting.model").c_str(), 320, 512, true, true);
    // The model's fault must not show at load time; otherwise the run below would test nothing.
    ASSERT_NE(handle, nullptr);
    Image input = uniform(64, 64, 255, 255, 255);
    Image output(64, 64, 1, 0x33);
    auto in = input.data();
    auto out = output.data();
    g_log.clear();
    EXPECT_EQ(SegMat::seg_matting_run(handle, in, out), 1);
    // rfind from position 0 is a test for a prefix. The text between this start and the end
    // checked below is the detail of the failure, which is deliberately not compared.
    EXPECT_EQ(g_log.rfind("start!\ninference error: ", 0), 0u) << g_log;
    EXPECT_TRUE(g_log.ends_with("seg inference error!\n")) << g_log;
    EXPECT_TRUE(std::all_of(output.pixels.begin(), output.pixels.end(), [](uint8_t v) { return v == 0x33; }));
    SegMat::seg_matting_release(handle);
}

// The first two CPUs this process may run on; fewer when it may not use two.
std::vector<int> twoAllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    // On failure the list stays empty, which the caller treats like a process with too few CPUs
    // and skips.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

// The engine leaves one CPU to other work (one thread on one CPU); read from a thread held to the first
// `cpus` CPUs this process may use (the count follows the calling thread's mask).
TEST(EngineThreadsTest, OneCpuIsLeftToOtherWork) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    struct Case {
        int cpus, threads;
    };
    // One thread fewer than the CPUs but never below one: 4 give 3 and 2 give 1, and 1 still gives
    // 1. The cases ascend, so the first that needs more CPUs than allowed ends the loop.
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 3}}) {
        if (c.cpus > CPU_COUNT(&allowed))
            break;
        SCOPED_TRACE(c.cpus);
        cpu_set_t held;
        CPU_ZERO(&held);
        // Takes CPUs from the allowed set, whose numbers need not start at 0 or be consecutive.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < c.cpus; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &held);
                ++taken;
            }
        // If the mask cannot be set, both stay -1, and the case is left out below instead of
        // failing.
        int usable = -1, threads = -1;
        // The mask is set on a thread of its own and vanishes with it, so the test's thread keeps
        // all its CPUs for the next case. The join makes both results readable afterwards.
        std::thread([&] {
            if (sched_setaffinity(0, sizeof held, &held) == 0) {
                usable = TESSELO::get_cpu_core_num();
                threads = SegMat::seg_matting_default_threads();
            }
        }).join();
        // A control group's quota below the mask is another case, not this one.
        if (usable != c.cpus) {
            std::printf("%d CPUs held, %d usable: the case is left out\n", c.cpus, usable);
            continue;
        }
        EXPECT_EQ(threads, c.threads);
    }
}

// Holds the process to `cpus`, loads the engine and runs it once with the standard error captured: 0 when
// the engine asked for `threads` threads and nothing was written there, else what went wrong (also written
// to the standard error).
int runHeldTo(const std::vector<int>& cpus, int threads) {
    // Narrows the mask for good and exchanges the standard error, so it is meant for a child
    // process that ends afterwards. Each failure returns its own code, 2 to 6, which tells the
    // step that failed.
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    // Must come before the engine is loaded: threads inherit the mask of the thread that creates
    // them, and the engine counts its CPUs from it.
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        return 2;
    std::FILE* captured = std::tmpfile();
    // Keeps the real standard error, both to restore it and to report on it later. Redirecting the
    // descriptor itself also catches libraries that write to it without going through the C++
    // streams.
    const int terminal = dup(STDERR_FILENO);
    if (captured == nullptr || terminal < 0 || dup2(fileno(captured), STDERR_FILENO) < 0)
        return 3;
    TESSELO::log_set_callback(captureLog);
    void* handle = SegMat::seg_matting_init(modelPath("test_seg.model").c_str(),
                                            modelPath("test_matting.model").c_str(), 320, 512, true, true);
    Image input = uniform(64, 48, 200, 150, 100);
    Image output(64, 48, 1);
    auto in = input.data();
    auto out = output.data();
    // A failed load counts as a failed run and ends in code 4, with the log telling which stage it
    // was.
    const int run = handle != nullptr ? SegMat::seg_matting_run(handle, in, out) : 1;
    SegMat::seg_matting_release(handle);
    // Flushed while the descriptor still points at the file; text left in a buffer would otherwise
    // appear on the terminal and escape the check.
    std::fflush(stderr);
    dup2(terminal, STDERR_FILENO);
    std::string written;
    // The duplicated descriptor shares its position with the file, which stands at the end of
    // whatever was written, so reading must start over.
    std::rewind(captured);
    char chunk[256];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, captured)) > 0;)
        written.append(chunk, got);
    // Checked first, as the engine's log explains a failed run better than the checks that follow.
    // From here on messages reach the real standard error again.
    if (run != 0) {
        std::fprintf(stderr, "the run failed: %s", g_log.c_str());
        return 4;
    }
    if (!g_log.starts_with("thread num: " + std::to_string(threads) + "\n")) {
        std::fprintf(stderr, "the engine's log: %s", g_log.c_str());
        return 5;
    }
    if (!written.empty()) {
        std::fprintf(stderr, "written to the standard error: %s", written.c_str());
        return 6;
    }
    return 0;
}

// Held to two CPUs, a fresh process's engine asks for one thread, and its load and run write nothing to
// the standard error: the networks' thread pool complains there when asked for more threads than the
// process may use.
TEST(EngineThreadsDeathTest, TwoCpusGiveOneThreadAndNothingOnTheStandardError) {
    const std::vector<int> cpus = twoAllowedCpus();
    if (cpus.size() < 2)
        GTEST_SKIP() << "this process may use only one CPU";
    // This style starts the test program anew for the child instead of only forking it, so no
    // thread pool from earlier tests exists and the engine is loaded under the narrowed mask.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::_Exit hands the code over at once, without running static destructors or exit handlers
    // that could write something or change the outcome.
    EXPECT_EXIT(std::_Exit(runHeldTo(cpus, 1)), testing::ExitedWithCode(0), "");
}

} // namespace
