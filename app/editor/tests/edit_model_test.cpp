/*
 * Checks the values a document is made of: how a background is built from a list of colours, what
 * makes two models equal, which aspect is in force, and how a background picture travels to a file
 * and back. The tests do not depend on one another. The storage test works in a temporary home
 * folder, and the equality test sets the editor scale and clears it at its end.
 */
#include "support/LayerFixtures.h"

#include <editor/EditModel.h>
#include <editor/EditorScale.h>

#include <foundation/FilePath.h>

#include <core/FileManager.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace editor {

namespace {

using Locations = EditBackgroundSetting::Locations;
// The locations expected whenever the given ones are missing or not used.
const Locations kTopToBottom{{0.5, 0}, {0.5, 1}};

std::optional<std::string> fileText(const std::filesystem::path& path) {
    return core::FileManager::readFile(path.string());
}

} // namespace

TEST(EditBackgroundSetting, ColourInitialiser) {
    // Differs from the default, so the results show which of the two was taken.
    const Locations diagonal{{0, 0}, {1, 1}};
    struct Case {
        const char* name;
        std::vector<std::string> colors;
        std::optional<Locations> given;
        std::vector<std::string> wantColors;
        Locations wantLocations;
    };
    // The result has at least two stops: an empty list becomes two `#00000000` and a single colour
    // is doubled, and both drop the given locations. Lists of two or more stay as they are and
    // keep the locations, if any were given.
    const std::vector<Case> cases{
        {"none", {}, diagonal, {"#00000000", "#00000000"}, kTopToBottom},
        {"one", {"#FF0000"}, diagonal, {"#FF0000", "#FF0000"}, kTopToBottom},
        {"two", {"#FF0000", "#0000FF"}, diagonal, {"#FF0000", "#0000FF"}, diagonal},
        {"three stay three",
         {"#FF0000", "#00FF00", "#0000FF"},
         diagonal,
         {"#FF0000", "#00FF00", "#0000FF"},
         diagonal},
        {"two without locations", {"#FF0000", "#0000FF"}, std::nullopt, {"#FF0000", "#0000FF"}, kTopToBottom},
    };
    for (const auto& c : cases) {
        const auto setting = EditBackgroundSetting::fromColors(c.colors, c.given, true, ui::IndexPath{1, 2});
        EXPECT_EQ(setting.colors, c.wantColors) << c.name;
        EXPECT_EQ(setting.locations, c.wantLocations) << c.name;
        EXPECT_FALSE(setting.id) << c.name;
        EXPECT_FALSE(setting.image) << c.name;
        EXPECT_TRUE(setting.isPalette);
        EXPECT_EQ(setting.selectedIndexPath, (ui::IndexPath{1, 2}));
    }
}

TEST(EditModel, EqualityLeavesOutResolutionScaleToFitAndTheImage) {
    setEditorScale(3);
    EditModel a;
    a.renderData.push_back(std::make_shared<EditRenderModel>());
    // Shares its layer pointer with `a`, so the two start out equal and each difference below is
    // one made on purpose.
    EditModel b = a;
    b.resolution = 4000;
    b.shouldScaleToFit = false;
    EXPECT_TRUE(a == b);
    b.background.image = fixtures::solid(4, 4);
    EXPECT_TRUE(a == b);
    b.background.id = "bg";
    EXPECT_FALSE(a == b);

    // Layers compare by their own equality, pairwise.
    EditModel c = a;
    // A copied layer is another object but still equal, so layers are compared by value. Having
    // its own copy also lets the flip below leave `a` alone.
    c.renderData = {a.renderData.front()->copy()};
    EXPECT_TRUE(a == c);
    c.renderData.front()->isFlip = true;
    EXPECT_FALSE(a == c);
    c.renderData.push_back(std::make_shared<EditRenderModel>());
    EXPECT_FALSE(a == c);
    // Starts again from `a`, so the original aspect is the only difference.
    EditModel d = a;
    d.resize.originalAspect = 1.5;
    EXPECT_FALSE(a == d);
    setEditorScale(std::nullopt);
}

TEST(EditAspectSetting, TheAspectInForce) {
    EditAspectSetting setting;
    EXPECT_EQ(setting.aspect(), 0.5);
    setting.aspectSetting.type = foundation::CanvasSettingType::custom;
    setting.aspectSetting.layoutAspect = 1;
    // A custom setting without a custom value falls back to the layout aspect, 1. Once a custom
    // value is given, 0.75 wins, but only while the type is `custom`: back at `value` the result
    // is 1 again, although 0.75 is still stored.
    EXPECT_EQ(setting.aspect(), 1);
    setting.aspectSetting.customValue = 0.75;
    EXPECT_EQ(setting.aspect(), 0.75);
    setting.aspectSetting.type = foundation::CanvasSettingType::value;
    EXPECT_EQ(setting.aspect(), 1);
}

TEST(EditBackgroundSetting, StorageWritesOnceInsideTheEditFolder) {
    auto home = testkit::TemporaryFolder::asHome();
    EditBackgroundSetting setting;
    setting.image = fixtures::solid(8, 8, testkit::blue);
    // Without an id nothing is written.
    setting.storage();
    EXPECT_TRUE(std::filesystem::is_empty(foundation::FilePath::editPath()));

    setting.id = "bg-1";
    const auto opaque = fixtures::solid(8, 8, testkit::blue);
    setting.image =
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 8, 8, fixtures::rgbaBytes(*opaque), 0, true);
    const auto stored = setting.storage();
    EXPECT_EQ(stored.image, setting.image);
    // This picture goes to the JPEG path and leaves the PNG path empty; the half-transparent one
    // further down goes to a PNG.
    const auto jpeg = EditBackgroundSetting::jpegPath("bg-1");
    ASSERT_TRUE(std::filesystem::exists(jpeg));
    // Read before the second picture is stored, so that an overwrite would show.
    const auto first = fileText(jpeg);
    // Never overwritten, even by another picture under the same id.
    auto other = setting;
    other.image = fixtures::solid(8, 8, testkit::red);
    other.storage();
    EXPECT_EQ(fileText(jpeg), first);
    EXPECT_FALSE(std::filesystem::exists(EditBackgroundSetting::pngPath("bg-1")));

    // A picture with alpha keeps it through its file.
    EditBackgroundSetting clear;
    // An id with a folder step in it. The parent paths below are compared as written, without
    // resolving `..`, so a `..` left in the file's folder would fail the check.
    clear.id = "../x";
    clear.image =
        fixtures::makeImage(8, 8, [](int x, int) { return x < 4 ? testkit::red : testkit::transparent; });
    clear.storage();
    const auto png = EditBackgroundSetting::pngPath("../x");
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(png.parent_path(), std::filesystem::path(foundation::FilePath::editPath()).parent_path());
    auto restored = clear;
    // With the picture in memory gone, what `loadImage` returns can only come from the file.
    restored.image = nullptr;
    restored = restored.loadImage();
    ASSERT_TRUE(restored.image);
    EXPECT_EQ(fixtures::rgbaBytes(*restored.image), fixtures::rgbaBytes(*clear.image));

    // Without a file the picture in memory stays.
    EditBackgroundSetting unsaved;
    unsaved.id = "missing";
    unsaved.image = opaque;
    EXPECT_EQ(unsaved.loadImage().image, opaque);
}

} // namespace editor
