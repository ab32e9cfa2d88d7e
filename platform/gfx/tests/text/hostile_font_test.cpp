// Hostile font files, as a font list or a template registers a downloaded font (the files are written by the
// build, testkit/TestFonts.h). A registration changes what every later text of the process may draw with,
// so each row runs in a child process of its own (testkit::measureCall) and this program draws nothing
// itself. The interface's texts and the texts of an ordinary downloaded font are drawn before and after the
// file is registered: a downloaded file draws only the texts that name it, whatever names, faces or named
// instances it holds. The rows that do costly work are held to a yardstick in the same child: Cairo
// filling the same glyphs of the same file, without the text drawing under test.
#include <gfx/AttributedString.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Font.h>
#include <gfx/LineStyle.h>
#include <gfx/TextDrawingMode.h>
#include <gfx/TextLayout.h>

#include <core/Hex.h>
#include <core/Logger.h>
#include <core/Sha256.h>

#include <testkit/CallCost.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/TestFonts.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace gfx;

namespace {

namespace fs = std::filesystem;

const fs::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Latin, CJK (which Inter lacks, so it falls back) and digits.
const std::string kSample = "Hello, 中文字体 漢字 123";

// The pixels of a text drawn at the top-left of a bitmap of its own.
struct Drawn {
    std::vector<std::uint8_t> pixels;
    int ink{0};
};

Drawn draw(const std::string& text, const Font& font) {
    BitmapContext bitmap(420, 48, BitmapContext::ByteLayout::BGRAPremultipliedFirst);
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = Color::black();
    TextLayout(AttributedString(text, attributes)).draw(bitmap.context(), {4, 4});
    Drawn drawn;
    bitmap.flush();
    drawn.pixels.assign(bitmap.data().begin(), bitmap.data().end());
    for (std::size_t i = 3; i < drawn.pixels.size(); i += 4)
        drawn.ink += drawn.pixels[i] != 0;
    return drawn;
}

int pixelsApart(const Drawn& a, const Drawn& b) {
    int apart = 0;
    for (std::size_t i = 0; i + 4 <= a.pixels.size(); i += 4)
        apart += std::memcmp(&a.pixels[i], &b.pixels[i], 4) != 0;
    return apart;
}

// What the interface draws (the system font in its weights, a UI font by the platform's name) and what a
// text in an ordinary downloaded font draws, its CJK characters falling back to the pinned fonts.
std::vector<Drawn> otherTexts(const Font& downloaded) {
    return {draw(kSample, Font::systemFont(20)), draw(kSample, Font::systemFont(20, Font::Weight::Bold)),
            draw(kSample, Font::namedOrSystem("SFUIText-Semibold", 17)), draw(kSample, downloaded)};
}

// Registers `file` between two drawings of the other texts, then draws a text in the font it named.
std::string registerBetweenDrawings(const fs::path& file) {
    const auto dejaVu = Font::registerFont(kDejaVuSans);
    if (!dejaVu)
        return "fonts-dejavu-core is missing";
    const Font ordinary = *Font::named(*dejaVu, 20);
    const auto before = otherTexts(ordinary);
    const auto name = Font::registerFont(file);
    if (!name)
        return "refused";
    const auto after = otherTexts(ordinary);
    const char* texts[] = {"the interface's regular text", "the interface's bold text", "a UI font's text",
                           "the ordinary download's text"};
    for (std::size_t i = 0; i < before.size(); ++i)
        if (const int apart = pixelsApart(before[i], after[i]))
            return std::string(texts[i]) + " changed: " + std::to_string(apart) + " pixels";
    const auto font = Font::named(*name, 20);
    if (!font)
        return "registered, but its name finds no font";
    const Drawn own = draw(kSample, *font);
    if (own.ink == 0 || pixelsApart(own, before[0]) == 0)
        return "registered, but the text naming it draws in the interface's font";
    return "registered; the texts that name it draw in it, all others as before";
}

struct Row {
    const char* name;
    fs::path file;
    const char* expected;
};

constexpr const char* kIsolated = "registered; the texts that name it draw in it, all others as before";

TEST(HostileFont, ADownloadedFontDrawsOnlyTheTextsThatNameIt) {
    const std::vector<Row> rows{
        // The interface's own names, each of which took over its CJK text, regular and bold.
        {"\"Inter\" at weight 950", testkit::testFont("inter-weight-950.ttf"), kIsolated},
        {"\"Inter\" + NUL", testkit::testFont("inter-nul.ttf"), kIsolated},
        {"family \"Noto Color Emoji\"", testkit::testFont("noto-color-emoji-family.ttf"), kIsolated},
        {"Inter as the second face of a .ttc", testkit::testFont("inter-second-face.ttc"), kIsolated},
        {"Inter as a named instance of a variable font", testkit::testFont("inter-named-instance.ttf"),
         kIsolated},
        // Ordinary fonts of Debian.
        {"DejaVu Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", kIsolated},
        {"Noto Serif", "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", kIsolated},
        {"Liberation Sans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", kIsolated},
        {"Cantarell (CFF)", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", kIsolated},
        {"Inter Display variable", "/usr/share/fonts/truetype/inter-vf/InterDisplay-roman.var.ttf",
         kIsolated},
        {"WenQuanYi Zen Hei (.ttc)", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", kIsolated},
        {"a variable font with named instances", testkit::testFont("plain-variable.ttf"), kIsolated},
        // Its PostScript name, "Inter", is the interface family's: a text naming it would get Inter.
        {"Inter variable", "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", "refused"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(fs::exists(row.file)) << row.file << ": a test dependency (scripts/packages.txt)";
        const auto cost = testkit::measureCall(
            {}, [&] { return registerBetweenDrawings(row.file); }, testkit::CallLimits{1ull << 30, 120});
        std::printf("[ font     ] %-46s %s: %s\n", row.name, cost.figures().c_str(), cost.answer.c_str());
        ASSERT_TRUE(cost.returned) << cost.ending;
        EXPECT_EQ(cost.answer, row.expected);
    }
}

// Cairo filling glyphs of a font file by itself: the yardstick of drawing them through the text layout.
class CairoFill {
public:
    explicit CairoFill(const fs::path& file) {
        FT_Init_FreeType(&m_library);
        std::ifstream in(file, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~CairoFill() { FT_Done_FreeType(m_library); }
    CairoFill(const CairoFill&) = delete;
    CairoFill& operator=(const CairoFill&) = delete;

    // The glyphs of `characters` at `size` pixels, from a face of their own (no glyph cached before).
    void fill(const std::string& characters, double size) const {
        FT_Face ftFace = nullptr;
        if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(m_bytes.data()),
                               FT_Long(m_bytes.size()), 0, &ftFace) != 0)
            return;
        cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
        // The FreeType face lives as long as Cairo keeps the font face.
        static const cairo_user_data_key_t kFaceKey{};
        cairo_font_face_set_user_data(face, &kFaceKey, ftFace,
                                      [](void* data) { FT_Done_Face(static_cast<FT_Face>(data)); });
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 420, 100);
        cairo_t* cr = cairo_create(surface);
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, size);
        std::vector<cairo_glyph_t> glyphs;
        double x = 4;
        for (const char c : characters) {
            glyphs.push_back({FT_Get_Char_Index(ftFace, FT_ULong(c)), x, 60});
            x += size;
        }
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        cairo_font_face_destroy(face);
    }

private:
    FT_Library m_library{nullptr};
    std::string m_bytes;
};

// The lines of the log file that name `family`.
int logLinesNaming(const fs::path& log, const std::string& family) {
    std::ifstream in(log);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += line.find(family) != std::string::npos;
    return lines;
}

// A text layer's outline and synthetic bold: the glyphs filled and stroked with round joins, twice (the
// second draw finds the glyphs of the first).
std::string outlinedAndBold(const fs::path& file, const fs::path& log) {
    const auto name = Font::registerFont(file);
    if (!name)
        return "refused";
    TextAttributes attributes;
    attributes.font = Font::named(*name, 17);
    attributes.foregroundColor = Color::black();
    TextLayout layout(AttributedString("ABCD", attributes));
    int ink = 0;
    for (int pass = 0; pass < 2; ++pass) {
        BitmapContext bitmap(420, 48, BitmapContext::ByteLayout::BGRAPremultipliedFirst);
        auto& context = bitmap.context();
        context.setLineJoin(LineJoin::Round);
        context.setLineWidth(5);
        context.setStrokeColor(Color::rgb(1, 0, 0));
        context.setTextDrawingMode(TextDrawingMode::FillStroke);
        layout.draw(context, {4, 4});
        bitmap.flush();
        ink = 0;
        for (std::size_t i = 3; i < bitmap.data().size(); i += 4)
            ink += bitmap.data()[i] != 0;
    }
    if (ink == 0)
        return "drew nothing";
    const int lines = logLinesNaming(log, "Corvane Saw");
    return "drawn, logged " + std::to_string(lines) + (lines == 1 ? " time" : " times");
}

// A text whose glyphs FreeType cannot rasterise, then a square in the same context.
std::string squareAfter(const fs::path& file) {
    const auto name = Font::registerFont(file);
    if (!name)
        return "refused";
    BitmapContext bitmap(420, 48, BitmapContext::ByteLayout::BGRAPremultipliedFirst);
    auto& context = bitmap.context();
    TextAttributes attributes;
    attributes.font = Font::named(*name, 17);
    attributes.foregroundColor = Color::black();
    TextLayout(AttributedString("ABCD", attributes)).draw(context, {4, 4});
    context.setFillColor(Color::rgb(1, 0, 0));
    context.fillRect({380, 8, 32, 32});
    bitmap.flush();
    const auto pixels = bitmap.data();
    int textInk = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 370; ++x)
            textInk += pixels[std::size_t(y * 420 + x) * 4 + 3] != 0;
    const std::uint8_t* square = &pixels[std::size_t(24 * 420 + 396) * 4];
    const bool squareShown = square[2] == 255 && square[3] == 255;
    if (!squareShown)
        return "the square after the text does not show";
    return textInk == 0 ? "the text draws nothing; the square after it shows"
                        : "the text draws; the square after it shows";
}

TEST(HostileFont, GlyphsPastWhatTheLibrariesTakeAreBounded) {
    // In yardsticks: filling a 32,000-point glyph costs about what Cairo's own fill costs; stroking one
    // with round joins costs several hundred times that.
    constexpr double kMaxRelativeCpu = 8;
    const testkit::TemporaryFolder logs;
    const fs::path saw = testkit::testFont("saw-32000-points.ttf");
    std::optional<CairoFill> fill;
    const auto cost = testkit::measureCallAgainst(
        [&] {
            fill.emplace(saw);
            core::Logger::setStandardErrorEnabled(false);
            core::Logger::setLogFile(logs / "APP.log");
        },
        [&] { fill->fill("ABCD", 17); }, [&] { return outlinedAndBold(saw, logs / "APP.log"); },
        testkit::CallLimits{1ull << 30, 300});
    std::printf("[ font     ] %-46s %s: %s\n", "glyphs of 32,000 points, outlined and bold",
                cost.figures().c_str(), cost.answer.c_str());
    ASSERT_TRUE(cost.returned) << cost.ending;
    EXPECT_EQ(cost.answer, "drawn, logged 1 time");
    if (testkit::callLimitsApply()) {
        EXPECT_LE(cost.relativeCpu(), kMaxRelativeCpu)
            << cost.cpuSeconds << " s against a yardstick of " << cost.yardstickCpuSeconds << " s";
    }

    const auto wide = testkit::measureCall(
        {}, [] { return squareAfter(testkit::testFont("wide-2000-em.ttf")); },
        testkit::CallLimits{1ull << 30, 60});
    std::printf("[ font     ] %-46s %s: %s\n", "glyphs 2,000 em across", wide.figures().c_str(),
                wide.answer.c_str());
    ASSERT_TRUE(wide.returned) << wide.ending;
    EXPECT_EQ(wide.answer, "the text draws nothing; the square after it shows");
}

// The SHA-256 of "ABCD 中文字体" drawn in the font of `file`, and whether it has ink.
std::string drawnDigest(const fs::path& file) {
    const auto name = Font::registerFont(file);
    if (!name)
        return "refused";
    const Drawn drawn = draw("ABCD 中文字体", *Font::named(*name, 20));
    if (drawn.ink == 0)
        return "nothing drawn";
    return core::hex::encode(core::Sha256::digest(std::span<const std::uint8_t>(drawn.pixels)));
}

TEST(HostileFont, AnOpenTypeSvgFontDrawsItsOutlines) {
    // The same font, with and without its SVG table: the first drew nothing, its glyphs handed to an SVG
    // renderer the app does not have.
    const auto withSvg =
        testkit::measureCall({}, [] { return drawnDigest(testkit::testFont("svg-colour.ttf")); });
    const auto outlines =
        testkit::measureCall({}, [] { return drawnDigest(testkit::testFont("svg-colour-outlines.ttf")); });
    ASSERT_TRUE(withSvg.returned) << withSvg.ending;
    ASSERT_TRUE(outlines.returned) << outlines.ending;
    ASSERT_EQ(outlines.answer.size(), 64u) << outlines.answer;
    EXPECT_EQ(withSvg.answer, outlines.answer);
}

} // namespace
