/*
 * Exercises EditRenderModel from source image to displayed result: thumbnails, copies and
 * equality, filters, outlines, shadows and masks. Small synthetic images go through a helper that
 * sets the source and then makes the border builder, since outlines are traced from the thumbnail.
 * Tests then change public settings and call an update method, or set a filter, before reading
 * pixels, sizes or rebuild counters. Editor scale and filter stages are shared beyond one model,
 * so the fixture pins the scale at 3 and puts both back after a test. At that scale the stroke
 * unit U is 86.4 px and the padding 105 px, which is where most sample coordinates come from.
 */
#include <editor/EditRenderModel.h>
#include <editor/EditorScale.h>

#include <panels/BorderRendering.h>
#include <panels/ImageFilter.h>

#include <cutout/MetalHandler.h>
#include <gfx/Image.h>
#include <testkit/Pixels.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace editor {

namespace {

using testkit::Pixel;
using testkit::pixelAt;

// An RGBA image filled by colour(x, y).
template <typename Fill> std::shared_ptr<gfx::Image> makeImage(int width, int height, Fill colour) {
    // Widening before multiplying keeps the byte count out of int arithmetic, which a large width
    // and height could overflow.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Channels are narrowed to one byte below, so the callback has to return values from 0
            // to 255; 256 would wrap to 0.
            const Pixel p = colour(x, y);
            // Rows are packed without padding, so in a 200-wide image pixel (3, 2) starts at byte
            // (2 × 200 + 3) × 4 = 1612.
            auto* out = pixels.data() + (std::size_t(y) * width + x) * 4;
            out[0] = std::uint8_t(p.r);
            out[1] = std::uint8_t(p.g);
            out[2] = std::uint8_t(p.b);
            out[3] = std::uint8_t(p.a);
        }
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels);
}

std::shared_ptr<gfx::Image> solid(int width, int height, Pixel colour = testkit::red) {
    // Capturing by reference is fine because makeImage finishes calling the lambda before it
    // returns.
    return makeImage(width, height, [&](int, int) { return colour; });
}

// 200 × 200, an opaque disc of radius 60 in the middle.
std::shared_ptr<gfx::Image> discImage() {
    return makeImage(200, 200, [](int x, int y) {
        // Distances are taken from pixel centres, which makes the disc symmetric. On row 100, x =
        // 40 lies 59.5 px left of the centre and is opaque, while x = 39 lies 60.5 px away and is
        // not. The outline and shadow tests rely on this edge at x = 40.
        return std::hypot(x + 0.5 - 100, y + 0.5 - 100) <= 60 ? testkit::white : testkit::transparent;
    });
}

// A model built as the layer kinds build theirs: source, then border builder.
std::shared_ptr<EditRenderModel> modelWith(std::shared_ptr<gfx::Image> image) {
    auto model = std::make_shared<EditRenderModel>();
    // The source has to come first: makeBorderBuilder does nothing on a model that has no
    // thumbnail.
    model->setOriginalImage(std::move(image));
    model->makeBorderBuilder();
    return model;
}

// Fixes the editor scale at 3 so that expected pixel sizes don't depend on the machine. TearDown
// drops the scale override and any installed stages, because both outlive the model and would
// otherwise leak into the next test, such as the one that needs the built-in stages.
class EditRenderModelTest : public ::testing::Test {
protected:
    void SetUp() override { setEditorScale(3); }
    void TearDown() override {
        setEditorScale(std::nullopt);
        panels::ImageFilter::setStages(nullptr);
    }
};

// Records the stages run, in order; each answers its image with one byte changed, or nothing.
class RecordingStages : public panels::ImageFilterStages {
public:
    std::vector<std::string> calls;
    // When false, a stage still records its call but returns no image, which lets a test tell a
    // stage that was skipped from one that ran without output.
    bool answer{true};

    std::shared_ptr<gfx::Image> customFilterOutput(std::string_view name, double,
                                                   const gfx::Image& image) override {
        calls.push_back("effect:" + std::string(name));
        // The three stages write to different channels: effect to red, table to green, adjust to
        // blue. Starting from black, the final colour alone therefore shows which stages
        // contributed and that each received the previous one's output.
        return output(image, 0);
    }
    std::shared_ptr<gfx::Image> lookupFilterOutput(const core::URL&, double,
                                                   const gfx::Image& image) override {
        calls.push_back("table");
        return output(image, 1);
    }
    std::shared_ptr<gfx::Image> adjustFilterOutput(const panels::AdjustParams&,
                                                   const gfx::Image& image) override {
        calls.push_back("adjust");
        return output(image, 2);
    }

private:
    // Sets channel `channel` of every pixel to 255.
    std::shared_ptr<gfx::Image> output(const gfx::Image& image, int channel) {
        if (!answer)
            return nullptr;
        // Converting to RGBA8 first guarantees four bytes per pixel in a known order, which the
        // stride below depends on.
        auto straight = image.converted(gfx::Image::Format::RGBA8);
        std::vector<std::uint8_t> bytes(straight->pixels().begin(), straight->pixels().end());
        // Starting at the channel index and stepping by 4 touches that channel alone; alpha stays
        // as it was.
        for (std::size_t i = channel; i < bytes.size(); i += 4)
            bytes[i] = 255;
        return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, straight->pixelWidth(),
                                      straight->pixelHeight(), std::move(bytes));
    }
};

} // namespace

TEST_F(EditRenderModelTest, SetImageMakesTheThumbnailsAtTheScreenScale) {
    // Grey pixels keep the big source cheap.
    const auto big = gfx::Image::fromPixels(gfx::Image::Format::Gray8, 4000, 3000,
                                            std::vector<std::uint8_t>(4000u * 3000u, 128));
    auto model = std::make_shared<EditRenderModel>();
    model->setOriginalImage(big);
    // At scale 3 the long side is reduced to 720 px, so the factor is 4000 / 720 ≈ 5.556, and the
    // short side becomes 3000 / 5.556 = 540.
    EXPECT_NEAR(model->imageScale(), 4000.0 / 720, 1e-9);
    ASSERT_TRUE(model->thumbnailImage());
    EXPECT_EQ(model->thumbnailImage()->pixelWidth(), 720);
    EXPECT_EQ(model->thumbnailImage()->pixelHeight(), 540);
    // Margin ⌈U + 18⌉ = ⌈86.4 + 18⌉ = 105 on every side.
    ASSERT_TRUE(model->thumbnailImageWithExtension());
    // The padding counts twice per axis: 720 + 2 × 105 = 930 and 540 + 2 × 105 = 750.
    EXPECT_EQ(model->thumbnailImageWithExtension()->pixelWidth(), 930);
    EXPECT_EQ(model->thumbnailImageWithExtension()->pixelHeight(), 750);
    ASSERT_TRUE(model->hdImage());
    // The HD image keeps the full source size; the reduction applies to the thumbnail.
    EXPECT_EQ(model->hdImage()->pixelWidth(), 4000);
    EXPECT_EQ(model->hdImage()->scale(), 1);
    ASSERT_TRUE(model->gpuImage());
    // The source was Gray8, so this shows that the GPU image is converted rather than passed
    // through.
    EXPECT_EQ(model->gpuImage()->format(), gfx::Image::Format::RGBA8);

    // A side of 20 px or less is never reduced, however long the other.
    EXPECT_EQ(modelWith(solid(2000, 20))->imageScale(), 1);
    EXPECT_EQ(modelWith(solid(2000, 20))->thumbnailImage()->pixelWidth(), 2000);
    // Small pictures are not enlarged.
    EXPECT_EQ(modelWith(solid(300, 200))->imageScale(), 1);
}

TEST_F(EditRenderModelTest, ScaleTwoChangesTheThumbnailAndTheMargin) {
    setEditorScale(2);
    auto model = modelWith(solid(960, 480));
    // The thumbnail's long side follows the editor scale: 480 px at scale 2 against 720 px at
    // scale 3, hence 960 / 480 = 2.
    EXPECT_EQ(model->imageScale(), 2);
    EXPECT_EQ(model->thumbnailImage()->pixelWidth(), 480);
    // ⌈57.6 + 18⌉ = 76.
    EXPECT_EQ(model->thumbnailImageWithExtension()->pixelWidth(), 480 + 2 * 76);
    EXPECT_DOUBLE_EQ(model->fitScale(480, 480), 2.0);
    setEditorScale(3);
    // The fit is worked out from the editor scale at the time of the call, with no new thumbnail.
    // The same 480 px are 240 points at scale 2 and 160 points at scale 3, so a 480-wide box gives
    // 480 / 240 = 2 and then 480 / 160 = 3.
    EXPECT_DOUBLE_EQ(model->fitScale(480, 480), 3.0);
}

TEST_F(EditRenderModelTest, NoImageClearsTheDerivedImagesAndNothingElse) {
    auto model = modelWith(solid(1440, 720));
    model->borderStyle = panels::BorderStyle::single;
    model->borderColors = {gfx::Color::white()};
    model->borderWidth = 0.3;
    model->updateBorder(model->borderStyle, model->borderColors, model->borderWidth);
    // Held so that the check after clearing can compare pointers: the outline must be the very
    // same image, not an equal one drawn again.
    const auto border = model->borderImage();
    ASSERT_TRUE(border);
    model->setImage(nullptr);
    EXPECT_FALSE(model->thumbnailImage());
    EXPECT_FALSE(model->thumbnailImageWithExtension());
    EXPECT_FALSE(model->hdImage());
    EXPECT_FALSE(model->gpuImage());
    EXPECT_FALSE(model->pictures().borderBuilder());
    // The old factor, 1440 / 720 = 2, survives the clearing, as do the outline and the original
    // image. Code that reads imageScale can't use it to tell whether a thumbnail exists.
    EXPECT_EQ(model->imageScale(), 2);
    EXPECT_EQ(model->borderImage(), border);
    EXPECT_TRUE(model->originalImage());
    // Without a thumbnail there is nothing to fit, so the result falls back to 1, both after
    // clearing and on a fresh model.
    EXPECT_EQ(model->fitScale(100, 100), 1);
    EXPECT_EQ(EditRenderModel().fitScale(100, 50), 1);
}

TEST_F(EditRenderModelTest, TheBlurBeforeTracingIsSkippedForTinySourcesOrRadiusZero) {
    EXPECT_EQ(modelWith(solid(100, 100))->rebuildCounts().imageBlurs, 1);
    // 9 points on the smaller side (pixels at scale 1).
    EXPECT_EQ(modelWith(solid(100, 9))->rebuildCounts().imageBlurs, 0);
    // 30 pixels at scale 3 are 10 points: blurred.
    EXPECT_EQ(modelWith(solid(30, 30)->withScale(3, gfx::Image::Orientation::Up))->rebuildCounts().imageBlurs,
              1);
    auto model = std::make_shared<EditRenderModel>();
    // The radius is read when the builder is made, so it must be set before makeBorderBuilder;
    // that is why this case doesn't use modelWith.
    model->blurredRadius = 0;
    model->setOriginalImage(solid(100, 100));
    model->makeBorderBuilder();
    EXPECT_EQ(model->rebuildCounts().imageBlurs, 0);
    // Radius 0 skips the blur, not the tracing: the builder still exists.
    EXPECT_TRUE(model->pictures().borderBuilder());
    // No thumbnail: nothing changes.
    EditRenderModel empty;
    empty.makeBorderBuilder();
    EXPECT_FALSE(empty.pictures().borderBuilder());
}

TEST_F(EditRenderModelTest, EqualityComparesSettingsNotImages) {
    auto a = modelWith(solid(100, 100));
    // copy() carries the settings and the id but leaves the images behind, so equality here can't
    // come from shared pictures.
    auto b = a->copy();
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(b->hdImage());
    EXPECT_FALSE(b->thumbnailImage());
    EXPECT_EQ(b->id, a->id);

    // Each entry changes one setting on a fresh copy, and its name is printed on failure. A new
    // setting that should count towards equality needs an entry here. The offset entry uses (14,
    // 15) because (14, 14) is the default and would change nothing.
    const std::vector<std::pair<const char*, std::function<void(EditRenderModel&)>>> changes{
        {"isFlip", [](EditRenderModel& m) { m.isFlip = true; }},
        {"id", [](EditRenderModel& m) { m.id = "other"; }},
        {"opacity", [](EditRenderModel& m) { m.opacity = 0.5; }},
        {"transform", [](EditRenderModel& m) { m.transform = gfx::AffineTransform::rotation(0.1); }},
        {"borderColors", [](EditRenderModel& m) { m.borderColors = {gfx::Color::white()}; }},
        {"shadowColor", [](EditRenderModel& m) { m.shadowColor = gfx::Color::black(); }},
        {"offset",
         [](EditRenderModel& m) { m.translationTransform = gfx::AffineTransform::translation(14, 15); }},
        {"bevel", [](EditRenderModel& m) { m.bevelTransform = gfx::AffineTransform{1, 0.1, 0, 1, 0, 0}; }},
        {"filter",
         [](EditRenderModel& m) {
             m.filter = panels::EditFilter{"f", std::nullopt, 0.5, "x", {}};
         }},
        {"adjust", [](EditRenderModel& m) { m.adjust = panels::AdjustParams{}; }},
    };
    for (const auto& [name, change] : changes) {
        auto changed = a->copy();
        change(*changed);
        EXPECT_FALSE(*a == *changed) << name;
        // Checked in both directions, so a comparison that looks at optional values on one side
        // alone would be caught.
        EXPECT_FALSE(*changed == *a) << name;
    }
    // An offset folded into the lean instead lands the shadow at the same place.
    auto folded = a->copy();
    // Equality looks at the combined effect of offset and lean, not at the two transforms
    // separately. Identity plus a lean of (14, 14) equals the default offset of (14, 14) plus an
    // identity lean.
    folded->translationTransform = gfx::AffineTransform::identity();
    folded->bevelTransform = gfx::AffineTransform::translation(14, 14);
    EXPECT_TRUE(*a == *folded);
}

TEST_F(EditRenderModelTest, CopyAppearanceKeepsTheReceiversIdAndCopyRenderModelMakesANewOne) {
    auto source = modelWith(solid(100, 100));
    source->isFlip = true;
    source->opacity = 0.4;
    source->shadowColor = gfx::Color::black();
    source->shadowDegree = 0.7;
    EditRenderModel receiver;
    const auto id = receiver.id;
    receiver.copyAppearance(*source);
    // The receiver keeps its identity while taking over the look, and the images are shared by
    // pointer rather than redrawn.
    EXPECT_EQ(receiver.id, id);
    EXPECT_EQ(receiver.hdImage(), source->hdImage());
    EXPECT_TRUE(receiver.isFlip);
    EXPECT_EQ(receiver.shadowDegree, 0.7);

    auto duplicate = copyRenderModel(*source);
    EXPECT_NE(duplicate->id, source->id);
    EXPECT_EQ(duplicate->thumbnailImage(), source->thumbnailImage());
    // The id takes part in equality, so it is aligned first; what is left to compare is the
    // settings.
    duplicate->id = source->id;
    EXPECT_TRUE(*duplicate == *source);
}

// Both copies put a shadow without colour back to its defaults at their own point of the copy: the
// settings copy before taking blur, strength, offset and lean, the appearance copy after taking the blur.
TEST_F(EditRenderModelTest, TheCopiesResetAColourlessShadowAtTheirOwnPoint) {
    auto source = modelWith(solid(1440, 360));
    // No shadow colour is set, so both copies run the reset. These values all differ from the
    // defaults, which makes visible which of them were overwritten.
    source->shadowBlur = 0.9;
    source->shadowDegree = 0.8;
    source->translationTransform = gfx::AffineTransform::translation(3, 4);
    source->bevelTransform = gfx::AffineTransform::scale(1, 0.5);

    const auto settings = source->copy();
    EXPECT_EQ(settings->id, source->id);
    EXPECT_EQ(settings->imageScale(), 2);
    EXPECT_FALSE(settings->hdImage());
    // The reset ran before the source's values were taken, so 0.9 survives.
    EXPECT_EQ(settings->shadowBlur, 0.9);
    EXPECT_EQ(settings->shadowDegree, 0.8);
    EXPECT_EQ(settings->translationTransform, source->translationTransform);
    EXPECT_EQ(settings->bevelTransform, source->bevelTransform);
    EXPECT_TRUE(*settings == *source);

    EditRenderModel appearance;
    appearance.copyAppearance(*source);
    // Here the reset came after the blur was taken and put it back to 0.5; strength, offset and
    // lean were copied later and keep the source's values. Moving the reset within either copy
    // changes these results.
    EXPECT_EQ(appearance.shadowBlur, 0.5);
    EXPECT_EQ(appearance.shadowDegree, 0.8);
    EXPECT_EQ(appearance.translationTransform, source->translationTransform);
    EXPECT_EQ(appearance.bevelTransform, source->bevelTransform);
    EXPECT_EQ(appearance.imageScale(), 2);
    EXPECT_EQ(appearance.hdImage(), source->hdImage());
}

TEST_F(EditRenderModelTest, ResetShadowIfNeededRestoresTheDefaultsWithoutAColour) {
    // A missing colour and a fully transparent one both count as no shadow.
    for (std::optional<gfx::Color> colour :
         {std::optional<gfx::Color>{}, std::optional{gfx::Color::clear()}}) {
        EditRenderModel model;
        model.shadowBlur = 0.9;
        model.shadowDegree = 0.8;
        model.translationTransform = gfx::AffineTransform::translation(3, 4);
        model.bevelTransform = gfx::AffineTransform::scale(1, 0.5);
        model.shadowColor = colour;
        model.resetShadowIfNeeded();
        EXPECT_EQ(model.shadowBlur, 0.5);
        EXPECT_EQ(model.shadowDegree, 0.3);
        EXPECT_EQ(model.translationTransform, gfx::AffineTransform::translation(14, 14));
        EXPECT_TRUE(model.bevelTransform.isIdentity());
    }
    EditRenderModel coloured;
    coloured.shadowColor = gfx::Color::black();
    coloured.shadowBlur = 0.9;
    coloured.resetShadowIfNeeded();
    // With a visible colour the reset leaves the settings alone, so callers may run it after any
    // colour change.
    EXPECT_EQ(coloured.shadowBlur, 0.9);
}

TEST_F(EditRenderModelTest, SetFilterWithTheStoredValuesRendersNothing) {
    auto stages = std::make_shared<RecordingStages>();
    panels::ImageFilter::setStages(stages);
    auto model =
        modelWith(makeImage(40, 30, [](int x, int) { return x < 20 ? testkit::red : testkit::blue; }));
    model->isFlip = true;
    const panels::EditFilter filter{"warm", std::nullopt, 0.5, "warm", std::nullopt};
    model->setFilter(filter, std::nullopt);
    ASSERT_EQ(stages->calls.size(), 1u);
    // Taken after the first render, so the second call with equal values must leave both this
    // counter and the stage calls unchanged.
    const int renders = model->rebuildCounts().filterRenders;

    // Although nothing is rendered, the call still has to return the image to show, with the flip
    // applied as an orientation rather than by moving pixels.
    const auto shown = model->setFilter(filter, std::nullopt);
    EXPECT_EQ(stages->calls.size(), 1u);
    EXPECT_EQ(model->rebuildCounts().filterRenders, renders);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->orientation(), gfx::Image::Orientation::UpMirrored);
    // Mirrored: the left column shows what was blue (the effect also set red to 255).
    const auto upright = shown->normalizedOrientation();
    // Column 0 now shows source column 39: blue with red raised to 255 gives (255, 0, 255). Column
    // 39 shows source column 0, which was red already and looks unchanged.
    EXPECT_EQ(pixelAt(*upright, 0, 0), (Pixel{255, 0, 255, 255}));
    EXPECT_EQ(pixelAt(*upright, 39, 0), (Pixel{255, 0, 0, 255}));
}

TEST_F(EditRenderModelTest, TheFilterChainRunsEffectThenTableThenAdjust) {
    auto stages = std::make_shared<RecordingStages>();
    panels::ImageFilter::setStages(stages);
    const auto black = solid(4, 4, testkit::black);
    panels::AdjustParams brighter;
    brighter.brightness = 0.2;
    const auto table = core::URL::fileURL("/tmp/lookup.png");
    struct Case {
        const char* name;
        std::optional<panels::EditFilter> filter;
        std::optional<panels::AdjustParams> adjust;
        std::vector<std::string> calls;
        Pixel result;
    };
    const std::vector<Case> cases{
        {"effect, table and adjust",
         panels::EditFilter{"f", std::nullopt, 0.5, "glow", table},
         brighter,
         {"effect:glow", "table", "adjust"},
         testkit::white},
        {"intensity 0 skips effect and table",
         panels::EditFilter{"f", std::nullopt, 0, "glow", table},
         brighter,
         {"adjust"},
         testkit::blue},
        {"neutral adjustments",
         panels::EditFilter{"f", std::nullopt, 1, std::nullopt, table},
         panels::AdjustParams{},
         {"table"},
         testkit::green},
        {"nothing", std::nullopt, std::nullopt, {}, testkit::black},
    };
    for (const auto& c : cases) {
        // The recorder is shared by all cases, so leftovers from the previous one would spoil the
        // comparison.
        stages->calls.clear();
        const auto result = LayerFilter::filtered(black, c.filter, c.adjust);
        EXPECT_EQ(stages->calls, c.calls) << c.name;
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(pixelAt(*result, 1, 1), c.result) << c.name;
    }

    // A stage without output keeps its input.
    stages->answer = false;
    stages->calls.clear();
    const auto kept = LayerFilter::filtered(black, cases[0].filter, cases[0].adjust);
    EXPECT_EQ(stages->calls.size(), 3u);
    // Compares pointers: when no stage delivers, the input image itself comes back, not a copy.
    EXPECT_EQ(kept, black);
    EXPECT_FALSE(LayerFilter::filtered(nullptr, cases[0].filter, cases[0].adjust));
}

// The built-in stages render: an unknown effect is skipped, and saturation 0 leaves the Rec. 709 grey.
TEST_F(EditRenderModelTest, TheBuiltInStagesFilterTheLayer) {
    auto model = modelWith(solid(8, 8, Pixel{10, 200, 30, 255}));
    panels::AdjustParams adjust;
    adjust.saturation = 0;
    const auto shown =
        model->setFilter(panels::EditFilter{"f", std::nullopt, 1, "mono", std::nullopt}, adjust);
    ASSERT_TRUE(shown);
    // 0.2126 × 10 + 0.7152 × 200 + 0.0722 × 30 ≈ 147.3, hence 147 in all three channels, with a
    // tolerance of 1 for rounding.
    EXPECT_TRUE(testkit::near(pixelAt(*shown, 2, 2), Pixel{147, 147, 147, 255}, 1));
}

TEST_F(EditRenderModelTest, OutlineStylesOnTheCanvas) {
    auto model = modelWith(discImage());
    model->borderColors = {gfx::Color::rgb(1, 0, 0)};
    model->updateBorder(panels::BorderStyle::clear, model->borderColors, 0.3);
    EXPECT_FALSE(model->borderImage());

    model->updateBorder(panels::BorderStyle::single, model->borderColors, 0.3);
    const auto single = model->borderImage();
    ASSERT_TRUE(single);
    // The outline is drawn at the padded size, 200 + 2 × 105 = 410 px, so it lines up with the
    // extended thumbnail and has room outside the picture.
    EXPECT_EQ(single->pixelWidth(), model->thumbnailImageWithExtension()->pixelWidth());
    // The disc's edge at (105 + 40, 105 + 100) carries the line.
    EXPECT_TRUE(testkit::near(pixelAt(*single, 145, 205), testkit::red, 2));
    EXPECT_TRUE(model->pictures().basePaths());

    // Dash paths follow the contours grown by a quarter unit.
    model->updateBorder(panels::BorderStyle::dash, model->borderColors, 0.3);
    ASSERT_TRUE(model->pictures().dashPaths());
    // Compares path contents, not pointers. The growth is 86.4 / 4 = 21.6 px and doesn't depend on
    // the width of 0.3.
    EXPECT_EQ(*model->pictures().dashPaths(),
              *model->pictures().borderBuilder()->builder->generateBorderWithExpandWidth(
                  LayerPictures::strokeUnit() / 4, false));

    // Neon is blurred with σ = W / 6: its band has soft edges.
    model->borderColors = {gfx::Color::rgb(1, 0, 0), gfx::Color::rgb(0, 0, 1)};
    model->updateBorder(panels::BorderStyle::neon, model->borderColors, 0.3);
    ASSERT_TRUE(model->borderImage());
    const double w = LayerPictures::strokeUnit() * 0.3;
    // W = 86.4 × 0.3 = 25.92, so the sample is 12.96 + 2 ≈ 15 px outside the disc's edge, just
    // past the band's half width. A sharp line would leave alpha 0 there; the blur with σ = 4.32
    // leaves some, but less than half.
    EXPECT_GT(pixelAt(*model->borderImage(), 145 - w / 2 - 2, 205).a, 0);
    EXPECT_LT(pixelAt(*model->borderImage(), 145 - w / 2 - 2, 205).a, 128);

    // An empty colour list draws a transparent outline.
    model->updateBorder(panels::BorderStyle::single, {}, 0.3);
    ASSERT_TRUE(model->borderImage());
    EXPECT_EQ(pixelAt(*model->borderImage(), 145, 205).a, 0);
}

TEST_F(EditRenderModelTest, TheShadowIsTheBlurredSilhouetteShownInItsColourAtItsStrength) {
    // The left half opaque: a straight edge at x = 105 + 100 in the padded thumbnail.
    auto model = modelWith(
        makeImage(200, 100, [](int x, int) { return x < 100 ? testkit::red : testkit::transparent; }));
    model->shadowColor = gfx::Color::rgb(0, 0, 1);
    model->updateShadow(true);
    const auto shadow = model->pictures().shadowImage();
    ASSERT_TRUE(shadow);
    const double row = 105 + 50;
    // x = 155 is 50 px from the nearest edges of the opaque half, more than five σ, so the blur
    // barely lowers alpha here and it can serve as the reference.
    const double inside = pixelAt(*shadow, 155, row).a;
    ASSERT_GT(inside, 250);
    // σ = 0.5 × 18 = 9 px: one σ out lies about 16 % of the inside alpha, three σ nearly nothing.
    const double oneSigma = (pixelAt(*shadow, 213, row).a + pixelAt(*shadow, 214, row).a) / 2.0;
    EXPECT_NEAR(oneSigma / inside, 0.16, 0.03);
    // 232 = 205 + 27 is three σ out, where about 0.1 % of 255 rounds to 0.
    EXPECT_EQ(pixelAt(*shadow, 232, row).a, 0);

    const auto shown = model->shadowDisplayImage();
    ASSERT_TRUE(shown);
    // Colour and strength are applied when the image is shown: the RGB becomes the shadow colour
    // and alpha is scaled by the default strength of 0.3.
    EXPECT_TRUE(
        testkit::near(pixelAt(*shown, 155, row), Pixel{0, 0, 255, int(std::lround(0.3 * inside))}, 2));

    model->isFlip = true;
    const auto mirrored = model->shadowDisplayImage()->normalizedOrientation();
    const int width = mirrored->pixelWidth();
    // In the 410 px wide result, source column 155 lands at 410 - 1 - 155 = 254. Column 155 in
    // turn shows source column 254, far outside the opaque half. No updateShadow is needed after a
    // flip.
    EXPECT_NEAR(pixelAt(*mirrored, width - 1 - 155, row).a, 0.3 * inside, 2);
    EXPECT_EQ(pixelAt(*mirrored, 155, row).a, 0);

    model->shadowColor = gfx::Color::clear();
    model->resetShadowIfNeeded();
    model->updateShadow(false);
    EXPECT_FALSE(model->pictures().shadowImage());
    EXPECT_FALSE(model->shadowDisplayImage());
}

TEST_F(EditRenderModelTest, ShadowChangesRebuildOnlyWhatTheyNeed) {
    auto model = modelWith(discImage());
    model->shadowColor = gfx::Color::black();
    model->updateShadow(true);
    // A snapshot after the forced build; later checks are made relative to it.
    const auto counts = model->rebuildCounts();
    EXPECT_EQ(counts.silhouettes, 1);

    // Colour: reset check, then an unforced update; strength: nothing at all.
    model->shadowColor = gfx::Color::rgb(1, 0, 0);
    model->resetShadowIfNeeded();
    model->updateShadow(false);
    model->shadowDegree = 0.8;
    EXPECT_EQ(model->rebuildCounts().silhouettes, counts.silhouettes);
    // The strength takes effect without an update call. The disc's centre is at 105 + 100 = 205,
    // where the silhouette is fully opaque, so alpha is about 0.8 × 255 = 204.
    EXPECT_NEAR(pixelAt(*model->shadowDisplayImage(), 205, 205).a, 0.8 * 255, 2);

    // Blur: only the blur runs again.
    model->shadowBlur = 1;
    model->updateShadow(false);
    EXPECT_EQ(model->rebuildCounts().silhouettes, counts.silhouettes);
    // The snapshot predates both unforced updates, the one after the colour change and this one,
    // which together make up the 2.
    EXPECT_EQ(model->rebuildCounts().shadowBlurs, counts.shadowBlurs + 2);

    // An outline change redraws the silhouette, which then holds the outline.
    model->updateBorder(panels::BorderStyle::single, {gfx::Color::white()}, 1.0);
    // Forced, because the silhouette contains the outline and an unforced update would keep the
    // old one, as the checks above show.
    model->updateShadow(true);
    EXPECT_EQ(model->rebuildCounts().silhouettes, counts.silhouettes + 1);
    // At width 1.0 the line is 86.4 px wide and reaches about 43 px beyond the disc's edge, so a
    // point 20 px outside it must be opaque in the silhouette.
    EXPECT_GT(pixelAt(*model->pictures().texture(), 105 + 40 - 20, 205).a, 250);
}

TEST_F(EditRenderModelTest, ReplaceableMasksAreHalfBlack) {
    // Masks depend on this virtual: the plain model below has an image too, but gets no mask.
    class Replaceable : public EditRenderModel {
    public:
        bool isReplaceable() const override { return true; }
    };
    EditRenderModel plain;
    plain.setOriginalImage(solid(30, 30));
    EXPECT_FALSE(plain.imageMaskImage());

    Replaceable layer;
    layer.setOriginalImage(
        makeImage(30, 30, [](int x, int) { return x < 10 ? testkit::red : testkit::transparent; }));
    layer.isFlip = true;
    const auto mask = layer.imageMaskImage();
    ASSERT_TRUE(mask);
    const auto upright = mask->normalizedOrientation();
    // After the flip the opaque columns 0 to 9 show up at 20 to 29, so column 25 is masked and
    // column 5 is not. The mask takes its shape from the picture's alpha and ignores its red; 128
    // is half of 255, rounded up.
    EXPECT_TRUE(testkit::near(pixelAt(*upright, 25, 5), Pixel{0, 0, 0, 128}, 1));
    EXPECT_EQ(pixelAt(*upright, 5, 5).a, 0);
    // No outline was drawn for this layer, so there is none to mask even though it is replaceable.
    EXPECT_FALSE(layer.borderMaskImage());
}

} // namespace editor
