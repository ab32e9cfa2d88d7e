/*
 * Runs the named image effects on small synthetic pictures and checks the resulting bytes. Most
 * calls go through ImageFilter::customFilterOutput, and one uses CustomFilter directly to confirm
 * that both give the same picture. The first tests check the look of single effects, the later
 * ones rules that hold for all of them: mixing by intensity, repeatable output and the handling of
 * unknown names. A null result stands for no output, so the tests assert on it before reading
 * pixels wherever it is in question.
 */
#include "support/FilterFixtures.h"

#include <panels/CustomFilter.h>
#include <panels/ImageFilter.h>

#include <core/Logger.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace panels;
using namespace filterfixtures;

namespace {

std::shared_ptr<gfx::Image> effect(const char* name, double intensity, const gfx::Image& image) {
    return ImageFilter::customFilterOutput(name, intensity, image);
}

// Distance between the largest and smallest of red, green and blue, with alpha left out. A grey
// gives 0, and {200, 90, 40} gives 200 − 40 = 160.
int chroma(Rgba p) {
    return *std::max_element(p.begin(), p.begin() + 3) - *std::min_element(p.begin(), p.begin() + 3);
}

constexpr const char* kEffects[] = {"sepia", "grayscale", "monochrome", "saturation", "colorTint", "badTV"};

} // namespace

TEST(CustomFilter, EachEffectHasItsLook) {
    const Rgba colour{200, 90, 40, 255};
    const Rgba grey{128, 128, 128, 255};

    // grayscale: Rec. 709 luminance of pure red.
    auto red = effect("grayscale", 1, *solid(4, 4, {255, 0, 0, 255}));
    // The red weight 0.2126 × 255 is about 54, and all three channels must carry it.
    ASSERT_TRUE(red);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel(*red, 1, 1)[c], 54, 1);

    // sepia: the standard matrix, clamped.
    const double sepia[3][3] = {{0.393, 0.769, 0.189}, {0.349, 0.686, 0.168}, {0.272, 0.534, 0.131}};
    // White shows the clamp: its red sum is 1.351 × 255, about 344, and is cut to 255, while blue
    // reaches 0.937 × 255, about 239, and is not cut.
    for (Rgba in : {Rgba{255, 255, 255, 255}, grey, colour}) {
        auto out = effect("sepia", 1, *solid(2, 2, in));
        ASSERT_TRUE(out);
        for (int c = 0; c < 3; ++c) {
            const double expected =
                std::min(255.0, sepia[c][0] * in[0] + sepia[c][1] * in[1] + sepia[c][2] * in[2]);
            EXPECT_NEAR(pixel(*out, 0, 0)[c], expected, 1) << int(in[0]) << " channel " << c;
        }
    }

    // saturation: more chroma for a colour, greys stay.
    EXPECT_GT(chroma(pixel(*effect("saturation", 1, *solid(2, 2, colour)), 0, 0)), chroma(colour) + 40);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel(*effect("saturation", 1, *solid(2, 2, grey)), 0, 0)[c], 128, 1);

    // monochrome: one colour for a grey and a colour of equal luminance, and not a grey.
    const auto l = std::uint8_t(std::lround(luminance709(colour)));
    const auto fromColour = pixel(*effect("monochrome", 1, *solid(2, 2, colour)), 0, 0);
    const auto fromGrey = pixel(*effect("monochrome", 1, *solid(2, 2, {l, l, l, 255})), 0, 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(fromColour[c], fromGrey[c], 1) << c;
    EXPECT_GE(chroma(fromGrey), 20);

    // colorTint: mid-grey moves toward the warm tint.
    const auto tinted = pixel(*effect("colorTint", 1, *solid(2, 2, grey)), 0, 0);
    // The tint has to be visible on both sides: red rises by at least 20 while blue drops below
    // the grey it started from.
    EXPECT_GE(tinted[0] - 128, 20);
    EXPECT_LT(tinted[2], 128);
}

TEST(CustomFilter, BadTVShiftsRedAgainstBlueDarkensBandsAndAddsNoise) {
    const auto photo = photoLike();
    auto noisy = effect("badTV", 1, *photo);
    ASSERT_TRUE(noisy);
    int changed = 0;
    // Counts the pixels that differ in any channel. At least half must change, so an effect
    // confined to a few rows would not pass.
    for (int y = 0; y < photo->pixelHeight(); ++y)
        for (int x = 0; x < photo->pixelWidth(); ++x)
            changed += pixel(*noisy, x, y) != pixel(*photo, x, y);
    EXPECT_GE(changed, photo->pixelWidth() * photo->pixelHeight() / 2);

    // Alternate bands of rows are darker.
    auto flat = effect("badTV", 1, *solid(64, 32, {160, 160, 160, 255}));
    // Bands are two rows high: rows 0 and 1 belong to band 0, rows 2 and 3 to band 1, rows 4 and 5
    // to band 0 again. The mean over 16 rows of 64 pixels evens out the noise, so the difference
    // left is the darkening.
    auto bandMean = [&](int band) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < 32; ++y)
            if ((y / 2) % 2 == band)
                for (int x = 0; x < 64; ++x, ++n)
                    sum += pixel(*flat, x, y)[1];
        return sum / n;
    };
    EXPECT_GT(bandMean(0) - bandMean(1), 20);

    // A white vertical line on black at width 512: its red and blue land on different columns.
    auto line = solid(512, 4, {0, 0, 0, 255});
    std::vector<std::uint8_t> px(line->pixels().begin(), line->pixels().end());
    // Writes red, green and blue of column 256 in every row and leaves alpha at 255. For row 1 and
    // channel 2 the byte is (512 + 256) × 4 + 2 = 3074.
    for (int y = 0; y < 4; ++y)
        for (int c = 0; c < 3; ++c)
            px[(std::size_t(y) * 512 + 256) * 4 + c] = 255;
    line = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 512, 4, std::move(px));
    auto split = effect("badTV", 1, *line);
    // The strict comparison returns the leftmost of equally bright columns, and 0 for a channel
    // that is black throughout.
    auto brightest = [&](int channel) {
        int best = 0;
        for (int x = 1; x < 512; ++x)
            if (pixel(*split, x, 0)[channel] > pixel(*split, best, 0)[channel])
                best = x;
        return best;
    };
    EXPECT_GE(std::abs(brightest(0) - brightest(2)), 1);
}

TEST(CustomFilter, IntensityMixesWithTheInputAndZeroSkips) {
    const auto photo = photoLike();
    for (const char* name : kEffects) {
        SCOPED_TRACE(name);
        auto full = effect(name, 1, *photo);
        auto half = effect(name, 0.5, *photo);
        ASSERT_TRUE(full && half);
        for (std::size_t i = 0; i < photo->pixels().size(); ++i) {
            // Input 100 and full effect 151 give 125.5, so 125 and 126 both pass. For badTV this
            // also needs the same noise in both renders, as different noise would not average out.
            const double mid = (photo->pixels()[i] + full->pixels()[i]) / 2.0;
            ASSERT_LE(std::abs(half->pixels()[i] - mid), 1.0) << "byte " << i;
        }
        // Zero and negative intensities give no image at all rather than a copy of the input, so
        // callers must handle null.
        EXPECT_FALSE(effect(name, 0, *photo));
        EXPECT_FALSE(effect(name, -0.5, *photo));
        // Beyond 1 counts as 1.
        EXPECT_TRUE(sameBytes(*effect(name, 1.5, *photo), *full));
    }
}

TEST(CustomFilter, RendersKeepNoStateBetweenCalls) {
    const auto photo = photoLike();
    auto sepia = effect("sepia", 0.7, *photo);
    auto tv = effect("badTV", 0.7, *photo);
    ASSERT_TRUE(sepia && tv);
    // The two effects must differ clearly, otherwise the byte comparisons below could not show
    // that one render had leaked into the other.
    EXPECT_GT(maxDifference(*sepia, *tv), 20);
    EXPECT_TRUE(sameBytes(*effect("sepia", 0.7, *photo), *sepia));
    EXPECT_TRUE(sameBytes(*CustomFilter{"badTV", 0.7}.outputImage(*photo), *tv));
}

TEST(CustomFilter, AnUnknownNameGivesNoOutputAndLogsOnce) {
    // The process id in the name keeps test processes running at the same time from writing to one
    // file.
    const auto log = std::filesystem::temp_directory_path() /
                     ("panels_custom_filter_" + std::to_string(::getpid()) + ".log");
    // The log file has to be in place before the first unknown name is used, or its message would
    // not be found there.
    ASSERT_TRUE(core::Logger::setLogFile(log));
    const auto photo = photoLike();
    EXPECT_FALSE(CustomFilter::isKnown("rm -rf"));
    EXPECT_FALSE(effect("GPUImageVHSFilter", 1, *photo));
    // The same unknown name again, at another intensity: it must fail again without adding a
    // second message.
    EXPECT_FALSE(effect("GPUImageVHSFilter", 0.5, *photo));
    EXPECT_FALSE(effect("Sepia", 1, *photo)); // names match exactly
    // Closing comes before reading, so that the file is complete when its text is loaded and it
    // can then be removed.
    core::Logger::closeLogFile();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(log);
    const std::string lines = text.str();
    auto count = [&](std::string_view what) {
        int n = 0;
        for (auto at = lines.find(what); at != std::string::npos; at = lines.find(what, at + 1))
            ++n;
        return n;
    };
    // The quotes are part of the search text, so a longer name that merely contains this one would
    // not be counted.
    EXPECT_EQ(count("\"GPUImageVHSFilter\""), 1);
    EXPECT_EQ(count("\"Sepia\""), 1);
}
