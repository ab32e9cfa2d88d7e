/*
 * Exercises colour and image lookup by name against real files, and how image views follow a
 * change of appearance. The fixture writes small JSON and PNG files into a temporary folder, and
 * the tests look names up through a core::Bundle opened on that folder. Every file a test needs is
 * written before its first lookup. The image files differ in their red value, so one pixel tells
 * which file a lookup chose.
 */
#include <testkit/Pixels.h>
#include <testkit/TemporaryFolder.h>

#include <ui/AssetImage.h>
#include <ui/ColorAssets.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Window.h>

#include <core/Bundle.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace testkit;

namespace {

using gfx::UserInterfaceStyle;

// A bundle folder of its own per test (assets are cached per folder).
class AssetBundle : public ::testing::Test {
protected:
    // An output stream creates a file but not its parent folders, so both folders have to exist
    // before write() or writeImage() runs.
    void SetUp() override {
        std::filesystem::create_directories(m_folder / "Colors");
        std::filesystem::create_directories(m_folder / "Images");
    }

    // Each call builds a new Bundle on the same path, so what the tests expect of repeated lookups
    // must hold across separate Bundle objects.
    core::Bundle bundle() const { return core::Bundle(m_folder.path()); }
    // `relative` includes the subfolder, as in "Images/glyph.json". The stream is a temporary that
    // closes at the end of the statement, so the text is on disk when the call returns.
    void write(const std::filesystem::path& relative, const std::string& text) {
        std::ofstream(m_folder / relative, std::ios::binary) << text;
    }
    // A solid image of `points` × `points` at `scale`, one colour.
    void writeImage(const std::string& file, int points, int scale, std::uint8_t red,
                    std::uint8_t alpha = 255) {
        // The image is built in pixels: 4 points at scale 3 give 12 × 12 pixels, or 576 bytes of
        // RGBA. Read back at scale 3 it measures 4 × 4 points again.
        int pixels = points * scale;
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < pixels * pixels; ++i)
            rgba.insert(rgba.end(), {red, 0, 0, alpha});
        auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, pixels, pixels, rgba);
        // A failed ASSERT leaves only this helper, not the test that called it. It also guards the
        // dereference in the next step.
        ASSERT_TRUE(image);
        auto png = gfx::ImageEncoder::png(*image);
        ASSERT_TRUE(png);
        std::ofstream(m_folder / "Images" / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    }

private:
    // The test framework builds a new fixture object for each test, so the folder is never shared
    // between two of them. Being private, it is reached only through the helpers above.
    testkit::TemporaryFolder m_folder;
};

} // namespace

TEST_F(AssetBundle, NamedColoursReadLightAndDarkValuesAndFallBack) {
    // The two digits after the green are the alpha: hex 80 is 128, hence the 128 / 255.0 expected
    // for the dark value below.
    write("Colors/Accent.json", R"({"light": "#FF0000", "dark": "#00FF0080"})");
    write("Colors/Plain.json", R"({"light": "#102030"})");
    // Equal light and dark values have to collapse into a plain colour, just as if the dark one
    // had been left out.
    write("Colors/Same.json", R"({"light": "#102030", "dark": "#102030"})");
    // Valid JSON whose three-digit colour is not accepted. The next file fails earlier, since it
    // is not JSON at all. Both must end like a name without a file.
    write("Colors/Broken.json", R"({"light": "#FFF"})");
    write("Colors/NotJson.json", "light: red");

    auto accent = ui::ColorAssets::named("Accent", bundle());
    ASSERT_TRUE(accent);
    EXPECT_TRUE(accent->isDynamic());
    EXPECT_EQ(accent->resolved(UserInterfaceStyle::Light), gfx::Color::rgb(1, 0, 0));
    EXPECT_EQ(accent->resolved(UserInterfaceStyle::Dark), gfx::Color::rgb(0, 1, 0, 128 / 255.0));
    for (const char* name : {"Plain", "Same"}) {
        auto color = ui::ColorAssets::named(name, bundle());
        ASSERT_TRUE(color) << name;
        EXPECT_FALSE(color->isDynamic()) << name;
        EXPECT_EQ(*color, gfx::Color::rgb(0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0)) << name;
    }
    const gfx::Color fallback = gfx::Color::grey(0.2);
    // "../Colors/Accent" would lead to the valid Accent.json if it were simply joined to the
    // folder, so its failure shows that a name cannot step out through a path.
    for (const char* name : {"Broken", "NotJson", "Missing", "../Colors/Accent", ""}) {
        EXPECT_FALSE(ui::ColorAssets::named(name, bundle())) << name;
        EXPECT_EQ(ui::ColorAssets::named(name, fallback, bundle()), fallback) << name;
    }
}

TEST_F(AssetBundle, NamedImagesPickScaleAndAppearance) {
    // The suffixes give the variant: "@2x" the scale, "~dark" the appearance, and no suffix scale
    // 1 and light. All files measure 4 points, so only scale and red tell them apart.
    writeImage("icon.png", 4, 1, 10);
    writeImage("icon@2x.png", 4, 2, 20);
    writeImage("icon@3x.png", 4, 3, 30);
    writeImage("icon~dark@2x.png", 4, 2, 200);
    writeImage("only2x@2x.png", 4, 2, 50);

    // The wanted scale is kept apart from the display's, because the best file available may have
    // another one.
    struct Case {
        const char* name;
        UserInterfaceStyle style;
        double displayScale;
        double wantScale;
        int wantRed;
    };
    // Appearance is settled before scale: a dark display at scale 3 takes the dark 2x file (red
    // 200) rather than the light 3x one (red 30). Within one appearance an exact scale wins, then
    // a larger one, and failing that the largest there is, as for "only2x" at scale 3.
    const Case cases[] = {
        {"icon", UserInterfaceStyle::Light, 1, 1, 10},
        {"icon", UserInterfaceStyle::Light, 2, 2, 20},
        {"icon", UserInterfaceStyle::Light, 3, 3, 30},
        {"icon", UserInterfaceStyle::Light, 0, 3, 30}, // scale unknown: the largest
        {"icon", UserInterfaceStyle::Dark, 3, 2, 200}, // the only dark variant
        {"icon", UserInterfaceStyle::Unspecified, 2, 2, 20},
        {"only2x", UserInterfaceStyle::Light, 1, 2, 50}, // the next larger
        {"only2x", UserInterfaceStyle::Dark, 3, 2, 50},  // no dark variants: the light one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " style " + std::to_string(int(c.style)) + " scale " +
                     std::to_string(c.displayScale));
        ui::TraitCollection traits;
        traits.userInterfaceStyle = c.style;
        traits.displayScale = c.displayScale;
        auto image = ui::ImageAssets::named(c.name, bundle(), traits);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale(), c.wantScale);
        // The size is in points, so it stays 4 × 4 whichever file is picked: 8 pixels at scale 2,
        // 12 at scale 3.
        EXPECT_EQ(image->size(), (gfx::Size{4, 4}));
        EXPECT_EQ(pixelAt(*image, 1, 1).r, c.wantRed);
    }
    // The fallback is an image that the table above has shown to load, so a null result cannot
    // pass for it below.
    auto fallback = ui::ImageAssets::named("only2x", bundle());
    for (const char* name : {"missing", "../Images/icon", ""}) {
        EXPECT_FALSE(ui::ImageAssets::named(name, bundle())) << name;
        EXPECT_EQ(ui::ImageAssets::named(name, fallback, bundle()), fallback) << name;
    }
}

TEST_F(AssetBundle, TemplateImagesCarryTheirRenderingModeAndTintByShape) {
    // Half alpha lets the tint checks below tell colour from shape: the red must vanish and the
    // 128 must survive.
    writeImage("glyph.png", 2, 1, 255, 128);
    writeImage("photo.png", 2, 1, 255);
    // The rendering mode comes from a JSON file with the image's own base name. "photo" has none
    // and therefore stays Automatic.
    write("Images/glyph.json", R"({"rendering": "template"})");

    auto glyph = ui::ImageAssets::named("glyph", bundle());
    auto photo = ui::ImageAssets::named("photo", bundle());
    ASSERT_TRUE(glyph && photo);
    EXPECT_TRUE(ui::AssetImage::isTemplate(*glyph));
    EXPECT_EQ(ui::AssetImage::renderingModeOf(*photo), ui::ImageRenderingMode::Automatic);
    // Gives a second image and leaves the first as it was: the checks below still find the glyph
    // to be a template.
    auto original = ui::AssetImage::withRenderingMode(*glyph, ui::ImageRenderingMode::AlwaysOriginal);
    EXPECT_FALSE(ui::AssetImage::isTemplate(*original));
    EXPECT_EQ(original->pixels().data(), glyph->pixels().data()); // shares the pixels
    // The image carries the mode too, so that image views tint it.
    const auto drawnMode = [](const gfx::Image& image) { return image.renderingMode(); };
    EXPECT_EQ(drawnMode(*glyph), gfx::Image::RenderingMode::AlwaysTemplate);
    EXPECT_EQ(drawnMode(*original), gfx::Image::RenderingMode::AlwaysOriginal);
    EXPECT_EQ(drawnMode(*photo), gfx::Image::RenderingMode::Automatic);

    // Blue for light and green for dark, so the result shows which side of the dynamic colour was
    // resolved.
    auto tint = gfx::Color::dynamic(gfx::Color::rgb(0, 0, 1), gfx::Color::rgb(0, 1, 0));
    auto light = ui::AssetImage::tinted(*glyph, tint, UserInterfaceStyle::Light);
    auto dark = ui::AssetImage::tinted(*glyph, tint, UserInterfaceStyle::Dark);
    // The colour comes wholly from the tint and the alpha from the image. The last argument allows
    // a difference of 1 for rounding.
    EXPECT_TRUE(pixelNear(*light, 0.5, 0.5, Pixel{0, 0, 255, 128}, 1));
    EXPECT_TRUE(pixelNear(*dark, 0.5, 0.5, Pixel{0, 255, 0, 128}, 1));
    EXPECT_EQ(light->scale(), glyph->scale());
}

TEST_F(AssetBundle, ImageViewsShowTheVariantOfTheirAppearanceAndFollowIt) {
    writeImage("icon.png", 4, 1, 10);
    writeImage("icon~dark.png", 4, 1, 200);
    writeImage("plain.png", 4, 1, 50);
    writeImage("glyph.png", 4, 1, 90);
    // This dark file exists so that a template could be swapped for it. The loop below checks that
    // this does not happen.
    writeImage("glyph~dark.png", 4, 1, 250);
    write("Images/glyph.json", R"({"rendering": "template"})");

    auto window = ui::make<ui::Window>(gfx::Rect{0, 0, 100, 100}, 1.0);
    auto view = [&](const char* name) {
        // Looked up before the view is in a window, as interfaces do.
        auto shown = ui::make<ui::ImageView>(ui::ImageAssets::named(name, bundle()));
        shown->setFrame({0, 0, 4, 4});
        window->addSubview(shown);
        return shown;
    };
    auto icon = view("icon");
    auto plain = view("plain");
    auto glyph = view("glyph");
    auto original = view("icon");
    // Starts from the image that the first view holds, so the loop also shows that a changed
    // rendering mode keeps the link to the dark variant.
    original->setImage(
        ui::AssetImage::withRenderingMode(*icon->image(), ui::ImageRenderingMode::AlwaysOriginal));
    // Taken before any style is set, to prove later that switching changes what is drawn but not
    // the image property.
    const auto setImages = std::vector{icon->image(), plain->image(), glyph->image(), original->image()};
    // Reads the layer's contents, which is what gets drawn, and not the view's image, which stays
    // the one that was set.
    auto red = [](const ui::ImageView& shown) { return int(pixelAt(*shown.layer()->contents(), 1, 1).r); };

    // Dark comes twice so that the switch is checked in both directions, including a return to a
    // variant shown before.
    for (auto style : {UserInterfaceStyle::Dark, UserInterfaceStyle::Light, UserInterfaceStyle::Dark}) {
        SCOPED_TRACE(int(style));
        window->setOverrideUserInterfaceStyle(style);
        const bool dark = style == UserInterfaceStyle::Dark;
        EXPECT_EQ(red(*icon), dark ? 200 : 10);
        EXPECT_EQ(red(*original), dark ? 200 : 10);
        EXPECT_FALSE(ui::AssetImage::isTemplate(*original->layer()->contents()))
            << "keeps its rendering mode";
        EXPECT_EQ(plain->layer()->contents(), plain->image()) << "no dark variant: the image as set";
        // A template is drawn in its tint: its shape is the image as set.
        EXPECT_EQ(ui::ImageAssets::variantFor(glyph->image(), glyph->traitCollection()), glyph->image());
        EXPECT_EQ(std::vector({icon->image(), plain->image(), glyph->image(), original->image()}), setImages)
            << "the images set stay";
    }
    // The loop ends in dark, so this is the dark file. Equality with a fresh lookup means the view
    // and the lookup share one cached image.
    EXPECT_EQ(icon->layer()->contents(), ui::ImageAssets::named("icon", bundle(), icon->traitCollection()));
}
