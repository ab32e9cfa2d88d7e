/*
 * Grades pictures through colour tables stored as image files and checks the resulting bytes.
 * Tables come either from a directory fixed at build time or from PNGs that a test writes into a
 * temporary folder, so a table can be cropped, altered or replaced before a call. Several expected
 * results come from a second call to the same filter with a stock table, and the chain in
 * LayerFilter is compared with its stages run by hand.
 */
#include "support/FilterFixtures.h"

#include <panels/ImageFilter.h>

#include <editor/LayerFilter.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace panels;
using namespace filterfixtures;

namespace {

core::URL table(const char* name) {
    return core::URL::fileURL(std::filesystem::path(CORVANE_LOOKUP_TABLES_DIR) / name);
}

// The folder name carries the process id, so test processes running at the same time do not delete
// each other's files. Within one process the tests share the path, which is why TearDown removes
// the whole folder.
class LookupFilter : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() / ("panels_lookup_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // An existing file of the same name is overwritten. The stream is a temporary that closes at
    // the end of its statement, so the data is on file before the URL is returned.
    core::URL write(const char* name, const gfx::Image& image) {
        auto png = gfx::ImageEncoder::png(image);
        EXPECT_TRUE(png);
        std::ofstream(m_folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        return core::URL::fileURL(m_folder / name);
    }

    std::filesystem::path m_folder;
};

} // namespace

TEST_F(LookupFilter, GeneratedTablesGradeTheInput) {
    const auto photo = photoLike();
    auto same = ImageFilter::lookupFilterOutput(table("identity.png"), 1, *photo);
    ASSERT_TRUE(same);
    EXPECT_LE(maxDifference(*same, *photo), 1);

    auto inverted = ImageFilter::lookupFilterOutput(table("inverted.png"), 1, *photo);
    // At strength 0.5 the input and its inverse cancel out: v = 200 gives 0.5 * 200 + 0.5 * 55 =
    // 127.5, and so does any other v. The tolerance of 1 therefore accepts the bytes 127 and 128.
    auto half = ImageFilter::lookupFilterOutput(table("inverted.png"), 0.5, *photo);
    ASSERT_TRUE(inverted && half);
    for (std::size_t i = 0; i < photo->pixels().size(); ++i) {
        const int v = photo->pixels()[i];
        // The fourth byte of a pixel is its alpha, which neither strength may touch.
        if (i % 4 == 3) {
            ASSERT_EQ(inverted->pixels()[i], v);
            ASSERT_EQ(half->pixels()[i], v);
            continue;
        }
        ASSERT_NEAR(inverted->pixels()[i], 255 - v, 1) << i;
        ASSERT_NEAR(half->pixels()[i], 127.5, 1) << i;
    }

    // The graded tables load and change the picture.
    for (const char* name : {"warm.png", "cool.png", "faded.png", "high_contrast.png"}) {
        auto graded = ImageFilter::lookupFilterOutput(table(name), 1, *photo);
        ASSERT_TRUE(graded) << name;
        EXPECT_GT(maxDifference(*graded, *photo), 10) << name;
    }
}

TEST_F(LookupFilter, UnreadableOrMisshapenTablesGiveNoOutput) {
    const auto photo = photoLike();
    auto inverted = gfx::ImageDecoder::decodeFile(table("inverted.png").path());
    ASSERT_TRUE(inverted);
    auto small = inverted.value()->cropped({0, 0, 500, 500});
    // A 4096 × 64 strip holds the same cube but is not the table shape filters ship.
    std::vector<std::uint8_t> strip(std::size_t(4096) * 64 * 4, 200);
    // The strip has 4096 * 64 = 262144 pixels, exactly as many as a 512 × 512 table, so a check of
    // the pixel count or buffer size alone would let it through. The files are written while this
    // list is being built and must exist before the loop below.
    const std::vector<std::pair<const char*, core::URL>> bad{
        {"missing", core::URL::fileURL(m_folder / "missing.png")},
        {"500 x 500", write("small.png", *small)},
        {"strip", write("strip.png", *gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 4096, 64, strip))},
        {"not an image",
         [&] {
             std::ofstream(m_folder / "text.png") << "not a picture";
             return core::URL::fileURL(m_folder / "text.png");
         }()},
        {"not a file URL", *core::URL::parse("https://example.com/table.png")},
    };
    for (const auto& [what, url] : bad)
        EXPECT_FALSE(ImageFilter::lookupFilterOutput(url, 1, *photo)) << what;

    // In the chain the adjustments still apply.
    EditFilter filter{"pack", std::nullopt, 0.8, std::nullopt, core::URL::fileURL(m_folder / "small.png")};
    AdjustParams adjust;
    adjust.brightness = 0.3;
    // The filter names small.png, the 500 × 500 crop written above, so its table gives no output.
    // The chain must then go on with the ungraded photo instead of failing, and match the
    // adjustments alone byte for byte.
    auto chained = editor::LayerFilter::filtered(photo, filter, adjust);
    auto adjustedOnly = ImageFilter::adjustFilterOutput(adjust, *photo);
    ASSERT_TRUE(chained && adjustedOnly);
    EXPECT_TRUE(sameBytes(*chained, *adjustedOnly));
}

TEST_F(LookupFilter, ATableIsReadOpaque) {
    auto inverted = gfx::ImageDecoder::decodeFile(table("inverted.png").path());
    ASSERT_TRUE(inverted);
    // Converted first so that the fourth byte of a pixel is sure to be its alpha.
    auto rgba = inverted.value()->converted(gfx::Image::Format::RGBA8);
    std::vector<std::uint8_t> px(rgba->pixels().begin(), rgba->pixels().end());
    // The alphas run 90, 0, 0, 90 and so on (i = 3, 7, 11, 15) while the colour bytes stay as they
    // are. If the lookup weighted or skipped table colours by alpha, the result would differ from
    // that of the stock table.
    for (std::size_t i = 3; i < px.size(); i += 4)
        px[i] = std::uint8_t(i % 3 ? 0 : 90);
    const auto clear = write("clear.png", *gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 512, 512, px));
    const auto photo = photoLike();
    auto fromClear = ImageFilter::lookupFilterOutput(clear, 0.8, *photo);
    auto fromOpaque = ImageFilter::lookupFilterOutput(table("inverted.png"), 0.8, *photo);
    ASSERT_TRUE(fromClear && fromOpaque);
    EXPECT_TRUE(sameBytes(*fromClear, *fromOpaque));
}

// Tables read once are kept for the next frames, but never outlive their file's contents.
TEST_F(LookupFilter, AReplacedOrRemovedTableFileIsReadAgain) {
    const auto photo = photoLike();
    auto decodedTable = [](const char* name) {
        auto decoded = gfx::ImageDecoder::decodeFile(table(name).path());
        EXPECT_TRUE(decoded);
        return decoded.value();
    };
    const auto url = write("graded.png", *decodedTable("inverted.png"));
    // Kept so that the replacement can be given the same time stamp.
    const auto modified = std::filesystem::last_write_time(url.path());
    auto first = ImageFilter::lookupFilterOutput(url, 1, *photo);
    auto expectedFirst = ImageFilter::lookupFilterOutput(table("inverted.png"), 1, *photo);
    ASSERT_TRUE(first && expectedFirst);
    EXPECT_TRUE(sameBytes(*first, *expectedFirst));

    // Another table under the same name, even with the old modification time, is the one applied.
    write("graded.png", *decodedTable("identity.png"));
    // With name and time stamp both equal to the first table's, a kept table recognised by those
    // two alone would be applied again and the comparison with the identity table would fail.
    std::filesystem::last_write_time(url.path(), modified);
    auto second = ImageFilter::lookupFilterOutput(url, 1, *photo);
    auto expectedSecond = ImageFilter::lookupFilterOutput(table("identity.png"), 1, *photo);
    ASSERT_TRUE(second && expectedSecond);
    EXPECT_TRUE(sameBytes(*second, *expectedSecond));

    // A table that was read successfully a moment ago must not stand in for a file that is gone.
    std::filesystem::remove(url.path());
    EXPECT_FALSE(ImageFilter::lookupFilterOutput(url, 1, *photo));
}

TEST_F(LookupFilter, ANamedEffectRunsBeforeTheTable) {
    const auto red = solid(4, 4, {255, 0, 0, 255});
    EditFilter filter{"template", std::nullopt, 1, "grayscale", table("warm.png")};
    auto chained = editor::LayerFilter::filtered(red, filter, std::nullopt);
    auto grey = ImageFilter::customFilterOutput("grayscale", 1, *red);
    ASSERT_TRUE(chained && grey);
    // The expected picture is built by hand in the required order, grayscale first and its output
    // through the table.
    auto expected = ImageFilter::lookupFilterOutput(table("warm.png"), 1, *grey);
    ASSERT_TRUE(expected);
    EXPECT_TRUE(sameBytes(*chained, *expected));
    // The other order gives another colour: warm keeps pure red red, whose grey is 54.
    EXPECT_GT(pixel(*chained, 0, 0)[0], 54 + 5);
}

// Every stage keeps the input's alpha, transparent pixels stay transparent, and only the conversion
// premultiplies.
TEST_F(LookupFilter, StagesKeepAlphaAndOnlyConvertPremultiplies) {
    // Both inputs hold strong colour under a partial or zero alpha, so a stage that multiplied
    // colour by alpha or forced pixels opaque would show.
    const auto halfRed = solid(40, 40, {255, 0, 0, 128});
    const auto clear = solid(40, 40, {90, 200, 30, 0});
    AdjustParams adjust{0.1, 1.1, 0.2, 1.2, 0.1, 0.9, 1.1, {0.3, "3366CC"}, {0.2, "FFCC00"},
                        0.4, 0.3, 0.4, 0.02};
    using Stage = std::function<std::shared_ptr<gfx::Image>(const gfx::Image&)>;
    std::vector<std::pair<std::string, Stage>> stages{
        {"table",
         [](const gfx::Image& i) { return ImageFilter::lookupFilterOutput(table("warm.png"), 0.8, i); }},
        {"adjust", [&](const gfx::Image& i) { return ImageFilter::adjustFilterOutput(adjust, i); }},
    };
    // The name is captured by value because the stored stages run after this loop variable is
    // gone.
    for (const char* name : {"sepia", "grayscale", "monochrome", "saturation", "colorTint", "badTV"})
        stages.emplace_back(
            name, [name](const gfx::Image& i) { return ImageFilter::customFilterOutput(name, 1, i); });
    for (const auto& [name, stage] : stages) {
        SCOPED_TRACE(name);
        for (const auto& [input, alpha] : {std::pair{halfRed, 128}, std::pair{clear, 0}}) {
            auto out = stage(*input);
            ASSERT_TRUE(out);
            ASSERT_EQ(out->format(), gfx::Image::Format::RGBA8);
            for (std::size_t i = 3; i < out->pixels().size(); i += 4)
                ASSERT_EQ(out->pixels()[i], alpha);
        }
    }

    // Through an identity table and the conversion: premultiplied once.
    auto straight = ImageFilter::lookupFilterOutput(table("identity.png"), 1, *halfRed);
    ASSERT_TRUE(straight);
    // Red is still 255 beside alpha 128, so the table stage has left the colour unmultiplied.
    EXPECT_EQ(pixel(*straight, 0, 0), (Rgba{255, 0, 0, 128}));
    auto drawable = ImageFilter::convert(straight);
    ASSERT_TRUE(drawable);
    ASSERT_EQ(drawable->format(), gfx::Image::Format::BGRA8Premultiplied);
    // The bytes are in the order blue, green, red, alpha. Red becomes 255 * 128 / 255 = 128;
    // multiplying a second time would bring it down to about 64.
    const std::uint8_t* bgra = drawable->row(0);
    EXPECT_EQ(int(bgra[0]), 0);
    EXPECT_EQ(int(bgra[1]), 0);
    EXPECT_NEAR(int(bgra[2]), 128, 1);
    EXPECT_EQ(int(bgra[3]), 128);
}
