// Downloaded fonts as the font list registers them (FontListView::registerFont on the file under the
// documents folder). A registration changes what every later text of the process may draw with, so each
// row runs in a child process of its own (testkit::measureCall) and this program draws nothing itself.
#include <text/Font/FontDisplayName.h>
#include <text/Font/FontListCell.h>
#include <text/Font/FontListView.h>
#include <text/Interfaces.h>
#include <text/Render/TextRenderData.h>

#include <materials/Font/FontModel.h>
#include <materials/Managers/MaterialDownloader.h>

#include <ui/InterfaceRegistry.h>
#include <ui/Label.h>

#include <gfx/AttributedString.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/TextLayout.h>

#include <core/FileManager.h>
#include <core/Hex.h>
#include <core/Sha256.h>

#include <testkit/CallCost.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/TestFonts.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace text {
namespace {

namespace fs = std::filesystem;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// The font file placed where the font list keeps a downloaded `packageURL`, then registered as the list
// registers it: the PostScript name it reports, or nothing.
std::optional<std::string> downloaded(const fs::path& font, const std::string& packageURL) {
    const auto file = materials::MaterialDownloader::localFileURL(packageURL);
    auto bytes = core::FileManager::readFile(font);
    if (!file || !bytes || !core::FileManager::createDirectory(file->parent_path()) ||
        !core::FileManager::writeAtomically(*file, *bytes))
        return std::nullopt;
    return FontListView::registerFont(packageURL);
}

// Characters (not bytes) of a UTF-8 text.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// A name's worth of characters: more than any real family and style take, whole.
constexpr std::size_t kNamesWorth = 64;

// A tile's name label, as the font list's cell lays it out when the font has no preview, drawn with
// `name`: how many characters it laid out.
std::string drawNameLabel(const std::string& name) {
    auto view = ui::InterfaceRegistry::shared().loadView("FontListCell", nullptr);
    auto* cell = dynamic_cast<FontListCell*>(view.get());
    auto label = cell ? cell->nameLabel.lock() : nullptr;
    if (!label)
        return "no name label";
    label->setText(name);
    label->setHidden(false);
    cell->setFrame({0, 0, 102, 40});
    cell->layoutIfNeeded();
    if (!cell->snapshot(3))
        return "the tile draws nothing";
    return std::to_string(characters(label->text()));
}

TEST(FontListDownloadedFont, ATileNamesAFamilyOf32767LettersWithANamesWorth) {
    // In yardsticks (the same label with a name's worth of letters): the long name hung the label, its
    // layout quadratic in the name's length.
    constexpr double kMaxRelativeCpu = 8;
    materials::FontModel entry;
    const auto cost = testkit::measureCallAgainst(
        [&] {
            registerInterfaces();
            entry.packageURL = "fonts/long-family-name.ttf";
            entry.fontName = downloaded(testkit::testFont("long-family-name.ttf"), *entry.packageURL);
        },
        [] { drawNameLabel(std::string(kNamesWorth, 'L')); },
        [&] {
            if (!entry.fontName)
                return std::string("refused");
            return drawNameLabel(fontDisplayName(entry));
        },
        testkit::CallLimits{1ull << 30, 60});
    std::printf("[ font     ] %-40s %s: %s\n", "a family of 32,767 letters", cost.figures().c_str(),
                cost.answer.c_str());
    ASSERT_TRUE(cost.returned) << cost.ending;
    // The name cut, and an ellipsis after it.
    EXPECT_LE(std::stoul(cost.answer), kNamesWorth + 1) << cost.answer;
    if (testkit::callLimitsApply()) {
        EXPECT_LE(cost.relativeCpu(), kMaxRelativeCpu)
            << cost.cpuSeconds << " s against a yardstick of " << cost.yardstickCpuSeconds << " s";
    }
}

// A text layer's drawing in the font the list reported, plain and then outlined in bold: the SHA-256 of
// each picture's pixels.
std::string layerDigests(const fs::path& font, const std::string& packageURL) {
    const auto name = downloaded(font, packageURL);
    if (!name)
        return "refused";
    std::string digests;
    for (const bool outlined : {false, true}) {
        TextModel model;
        model.title = "Corvane 中文字体 123";
        model.fontName = *name;
        model.fontSize = 40;
        model.text.color.hexs = {"#202020"};
        if (outlined) {
            model.outline.color = TextColorModel{1, {"#E03020"}};
            model.outline.width = 0.3;
            model.align.style = TextAlignStyleOptions::bold();
        }
        const TextRenderData data(model, 1);
        const gfx::TextLayout layout(gfx::AttributedString(data.title, data.attributes));
        gfx::BitmapContext bitmap(640, 120, gfx::BitmapContext::ByteLayout::BGRAPremultipliedFirst);
        data.draw(bitmap.context(), false, {0, 0, 640, 120}, 1, 0, 1, layout);
        bitmap.flush();
        const auto pixels = bitmap.data();
        digests += (digests.empty() ? "" : " ") +
                   core::hex::encode(core::Sha256::digest(std::span<const std::uint8_t>(pixels)));
    }
    return digests;
}

// Debian's ordinary fonts register through the font list and draw a text layer with the very pixels they
// gave while every downloaded font joined the interface's own font configuration: the digests in the
// table were taken then.
TEST(FontListDownloadedFont, DebiansOrdinaryFontsDrawAsBefore) {
    std::map<std::string, std::string> before;
    {
        std::ifstream table(fs::path(TEXT_TEST_FIXTURES) / "ordinary_font_pixels.txt");
        for (std::string line; std::getline(table, line);) {
            const auto space = line.find(' ');
            if (!line.empty() && line.front() != '#' && space != std::string::npos)
                before[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    const std::vector<fs::path> fonts{
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
        "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
        "/usr/share/fonts/truetype/inter-vf/InterDisplay-roman.var.ttf",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    };
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.string());
        ASSERT_TRUE(fs::exists(font)) << "a test dependency (scripts/packages.txt)";
        const auto drawn = testkit::measureCall(
            {}, [&] { return layerDigests(font, "fonts/" + font.filename().string()); },
            testkit::CallLimits{1ull << 30, 120});
        ASSERT_TRUE(drawn.returned) << drawn.ending;
        const auto known = before.find(font.filename().string());
        if (known == before.end())
            ADD_FAILURE() << "no earlier drawing of " << font.filename().string() << " " << drawn.answer;
        else
            EXPECT_EQ(drawn.answer, known->second);
    }
}

} // namespace
} // namespace text
