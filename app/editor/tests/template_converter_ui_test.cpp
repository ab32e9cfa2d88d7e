/*
 * Checks how a template document becomes an edit model, with documents built as JSON in memory and
 * pictures written to a temporary package. A test writes its pictures first, then passes the
 * document through convert(), which decodes it and places it on a small canvas, and looks the
 * resulting layers up by index. The expected numbers come from two scales: 4 document units to a
 * canvas point and 3 picture pixels to a point. The last test goes on to show a converted layer in
 * a window and reads a pixel of its picture.
 */
#include "support/TemplateFixtures.h"

#include <editor/CutoutEditRenderModel.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/EditorScale.h>
#include <editor/StickerRenderModel.h>
#include <editor/TemplateConverter.h>
#include <editor/TextRenderModel.h>

#include <materials/Template/TemplateConfig.h>

#include <foundation/ColorUtilities.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace editor {

namespace {

using fixtures::item;
using fixtures::Json;
using fixtures::pictureItem;
using fixtures::textItem;

// A 1080 × 1920 document on a 270 × 480 canvas: one canvas point is 4 document units.
class TemplateConverterTest : public testkit::ScreenTest {
protected:
    // The scale lives outside the test object, so the destructor has to clear it again for the
    // tests that follow.
    TemplateConverterTest() { setEditorScale(3); }
    ~TemplateConverterTest() override { setEditorScale(std::nullopt); }

    // Sets the document's size itself, overwriting one the caller gave. A failed decode is
    // reported with EXPECT and gives an empty model, because ASSERT cannot be used in a function
    // that returns a value.
    EditModel convert(Json document, std::optional<std::string> ratioName = std::nullopt) {
        document["width"] = 1080;
        document["height"] = 1920;
        auto config = materials::TemplateConfig::decode(document.dump());
        EXPECT_TRUE(config);
        if (!config)
            return {};
        return TemplateConverter::makeEditModel(*config,
                                                {{270, 480}, package.path(), std::move(ratioName), 2664});
    }
    // Null when the index is out of range or the layer is of another type. Items that were left
    // out take up no index, so the position can differ from the one in the document.
    template <typename T> static std::shared_ptr<T> layer(const EditModel& model, std::size_t index) {
        return index < model.renderData.size() ? std::dynamic_pointer_cast<T>(model.renderData[index])
                                               : nullptr;
    }

    fixtures::TemplatePackage package;
};

TEST_F(TemplateConverterTest, TextsAreAtMostEightyPointsAndEverythingShrinksWithThem) {
    // 200 units are 50 points, below the limit of 80, so the values are only divided by 4: width
    // 400 to 100, kerning 8 to 2, line height 240 to 60.
    auto small = textItem("small", "Hi", 200, item(0, 0, 400, 100));
    small["text"]["kerning"] = 8;
    small["text"]["lineHeight"] = 240;
    small["text"]["border"] = Json{{"color", {"#FF0000"}}, {"width", 6}};
    small["text"]["shadow"] =
        Json{{"color", {"#000000"}}, {"blur", 3}, {"degree", 0.5}, {"x", 10}, {"y", -20}};
    // 400 units would be 100 points and are cut to 80, so the rest shrinks by 0.8 too: kerning 8 /
    // 4 × 0.8 = 1.6 and line height 240 / 4 × 0.8 = 48. The width is rounded up on the way, to
    // 80.4 where 401.5 / 4 × 0.8 would be 80.3.
    auto large = textItem("large", "Hello", 400, item(0, 0, 401.5, 100));
    large["text"]["kerning"] = 8;
    large["text"]["lineHeight"] = 240;
    large["text"]["alignment"] = 2;
    // Has nothing but a text and a font size, to show what the converter fills in for the rest.
    auto plain = textItem("plain", "x", 100, item(0, 0, 100, 100));
    auto model = convert(Json{{"items", {small, large, plain}}});
    ASSERT_EQ(model.renderData.size(), 3u);

    struct Case {
        const char* what;
        double fontSize, renderWidth, kern, lineHeight;
    };
    const std::vector<Case> cases{{"small", 50, 100, 2, 60}, {"large", 80, 80.4, 1.6, 48}};
    // Covers the first two layers only. The plain text is checked on its own further down.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        auto text = layer<TextRenderModel>(model, i);
        ASSERT_TRUE(text && text->renderData);
        const auto& data = text->renderData->data;
        EXPECT_DOUBLE_EQ(data.fontSize, cases[i].fontSize);
        EXPECT_DOUBLE_EQ(*data.renderTextWidth, cases[i].renderWidth);
        EXPECT_DOUBLE_EQ(data.align.kern, cases[i].kern);
        EXPECT_DOUBLE_EQ(*data.align.lineHeight, cases[i].lineHeight);
        EXPECT_FALSE(data.editTextMaxWidth);
        EXPECT_EQ(data.align.lineSpacing, 0);
        EXPECT_EQ(data.align.style.rawValue, 0);
        EXPECT_TRUE(text->thumbnailImage());
    }
    // Outline and shadow offsets are relative to half the document's font size.
    const auto& small0 = layer<TextRenderModel>(model, 0)->renderData->data;
    ASSERT_TRUE(small0.outline.color && small0.shadow.color);
    // Half the font size of 200 is 100, so the width 6 becomes 0.06 and the offsets 10 and -20
    // become 0.1 and -0.2. Degree and blur are carried over undivided.
    EXPECT_DOUBLE_EQ(small0.outline.width, 0.06);
    EXPECT_EQ(small0.outline.color->hexs, std::vector<std::string>{"#FF0000"});
    EXPECT_DOUBLE_EQ(small0.shadow.offsetX, 0.1);
    EXPECT_DOUBLE_EQ(small0.shadow.offsetY, -0.2);
    EXPECT_DOUBLE_EQ(small0.shadow.alpha, 0.5);
    EXPECT_DOUBLE_EQ(small0.shadow.blur, 3);
    EXPECT_EQ(small0.align.alignment, 0);
    EXPECT_EQ(layer<TextRenderModel>(model, 1)->renderData->data.align.alignment, 2);
    // Without colours: black, opaque, no box, no outline, no shadow.
    const auto& plain2 = layer<TextRenderModel>(model, 2)->renderData->data;
    EXPECT_EQ(plain2.text.color.hexs, std::vector<std::string>{"#000000"});
    EXPECT_EQ(plain2.text.alpha, 1);
    EXPECT_FALSE(plain2.background.color || plain2.outline.color || plain2.shadow.color);
    EXPECT_FALSE(plain2.align.lineHeight);
}

TEST_F(TemplateConverterTest, PicturesBecomeStickersOrTheReplaceableSubjectFittedIntoTheirBoxes) {
    package.picture("subject.png", 300, 150);
    package.picture("deco.png", 60, 120);
    // In points the item is moved by 40 / 4 = 10 and -80 / 4 = -20. The rotation of 0.5 is in
    // radians.
    auto subject = pictureItem("subj", "subject.png", item(40, -80, 400, 400, 0.5));
    subject["type"] = "model";
    subject["image"]["cartoon"] = "comic";
    auto upper = pictureItem("upper", "subject.png", item(0, 0, 400, 400));
    upper["type"] = "Model";
    auto missing = pictureItem("gone", "nowhere.png", item(0, 0, 400, 400));
    auto escaping = pictureItem("escape", "../deco.png", item(0, 0, 400, 400));
    auto deco = pictureItem("deco", "deco.png", item(-100, 100, 400, 400));
    auto zero = pictureItem("zero", "deco.png", item(0, 0, 0, 400));
    auto empty = item(0, 0, 400, 400);
    // Four of the seven items give no layer: a file that is not there, a path leading out of the
    // package, a box without width, and an item with neither picture nor text. The deco item comes
    // last to show that the layers close up, which puts it at index 2.
    auto model = convert(Json{{"items", {subject, upper, missing, escaping, zero, empty, deco}}});

    EXPECT_FALSE(model.shouldScaleToFit);
    EXPECT_EQ(model.resolution, 2664);
    std::vector<std::string> ids;
    for (const auto& l : model.renderData)
        ids.push_back(l->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"subj", "upper", "deco"}));

    auto placeholder = layer<CutoutEditRenderModel>(model, 0);
    ASSERT_TRUE(placeholder && placeholder->cutoutModel);
    // The subject is marked both on the layer and on the cut-out model inside it, and that inner
    // model also carries the item's id.
    EXPECT_TRUE(placeholder->canReplace);
    EXPECT_TRUE(placeholder->isInitFromTemplate);
    EXPECT_TRUE(placeholder->cutoutModel->isTemplate);
    EXPECT_EQ(placeholder->cutoutModel->id, "subj");
    EXPECT_EQ(placeholder->cartoon, "comic");
    EXPECT_TRUE(layer<StickerRenderModel>(model, 1)) << "only \"model\" marks the subject";

    // The box is 100 × 100 canvas points and a picture measures its pixels ÷ 3 in points: the 2:1
    // picture (100 × 50 points) fills the box's width, turned and moved by the item.
    const auto& t = placeholder->transform;
    // The fit is the smaller of 100 / 100 and 100 / 50, so the picture keeps its size.
    const double k = 1;
    // The order matters: the move comes last, so the offset (10, -20) is neither scaled nor
    // turned.
    const auto expected = gfx::AffineTransform::scale(k, k)
                              .concatenating(gfx::AffineTransform::rotation(0.5))
                              .concatenating(gfx::AffineTransform::translation(10, -20));
    for (auto [got, want] : {std::pair{t.a, expected.a},
                             {t.b, expected.b},
                             {t.c, expected.c},
                             {t.d, expected.d},
                             {t.tx, expected.tx},
                             {t.ty, expected.ty}})
        EXPECT_NEAR(got, want, 1e-9);
    // A 1:2 picture (20 × 40 points) fills the box's height.
    EXPECT_NEAR(layer<StickerRenderModel>(model, 2)->transform.d * 40, 100, 1e-9);
    // -100 / 4 = -25, not multiplied by this picture's fit of 2.5.
    EXPECT_NEAR(layer<StickerRenderModel>(model, 2)->transform.tx, -25, 1e-9);
}

TEST_F(TemplateConverterTest, OutlinesShadowsAndFiltersOfPictures) {
    package.picture("p.png", 150, 150);
    auto outlined = pictureItem("o", "p.png", item(0, 0, 400, 400));
    // The picture is 150 / 3 = 50 points wide in a box of 400 / 4 = 100 points, which gives the
    // fit of 2 used below.
    outlined["image"]["border"] = Json{{"style", "dash"}, {"color", {"#FF0000", "#00FF00"}}, {"width", 30}};
    outlined["image"]["shadow"] =
        Json{{"color", {"#112233"}}, {"blur", 24}, {"degree", 0.7}, {"x", 8}, {"y", -4}};
    outlined["image"]["filter"] = Json{{"id", "f9"}, {"packageURL", "filters/none.zip"}};
    // A style that is not known still passes its width on, with the style set to clear. A border
    // without a style, as in the third item, is ignored altogether.
    auto unknown = pictureItem("u", "p.png", item(0, 0, 400, 400));
    unknown["image"]["border"] = Json{{"style", "zigzag"}, {"color", {"#FF0000"}}, {"width", 50}};
    // Without a colour the whole shadow is dropped, including its blur and offsets.
    unknown["image"]["shadow"] = Json{{"blur", 24}, {"degree", 0.7}, {"x", 8}, {"y", -4}};
    unknown["image"]["filter"] = Json{{"id", "f2"}, {"intensity", 0.4}};
    auto styleless = pictureItem("n", "p.png", item(0, 0, 400, 400));
    styleless["image"]["border"] = Json{{"color", {"#FF0000"}}, {"width", 50}};
    auto model = convert(Json{{"items", {outlined, unknown, styleless}}});
    ASSERT_EQ(model.renderData.size(), 3u);

    const auto& o = *model.renderData[0];
    EXPECT_EQ(o.borderStyle, panels::BorderStyle::dash);
    // The width 30 becomes 0.3 and the 50 of the next item becomes 0.5, without the division by 8
    // that the shadow lengths get.
    EXPECT_DOUBLE_EQ(o.borderWidth, 0.3);
    EXPECT_EQ(o.borderColors, (std::vector<gfx::Color>{foundation::ColorUtilities::fromHex("#FF0000"),
                                                       foundation::ColorUtilities::fromHex("#00FF00")}));
    // k = 2 (50 points into 100), s = 4: every shadow length is divided by 8.
    EXPECT_NEAR(o.shadowBlur * o.maxShadowBlurPixel, 3, 1e-9);
    EXPECT_EQ(o.shadowColor, foundation::ColorUtilities::fromHex("#112233"));
    EXPECT_DOUBLE_EQ(o.shadowDegree, 0.7);
    // 8 / 8 = 1 and -4 / 8 = -0.5. The degree is no length and keeps its value of 0.7.
    EXPECT_NEAR(o.translationTransform.tx, 1, 1e-9);
    EXPECT_NEAR(o.translationTransform.ty, -0.5, 1e-9);
    // The filter is kept although its package cannot be found; only the table's location stays
    // empty. With no intensity in the document it is applied in full.
    ASSERT_TRUE(o.filter);
    EXPECT_EQ(o.filter->id, "f9");
    EXPECT_EQ(o.filter->filterIntensity, 1);
    EXPECT_FALSE(o.filter->title);
    EXPECT_FALSE(o.filter->filterTableURL) << "the package is not on the device";

    const auto& u = *model.renderData[1];
    EXPECT_EQ(u.borderStyle, panels::BorderStyle::clear);
    EXPECT_DOUBLE_EQ(u.borderWidth, 0.5);
    // No shadow colour: the layer keeps the editor's default shadow.
    const auto fresh = std::make_shared<StickerRenderModel>(std::nullopt);
    // Compared with a newly made sticker instead of fixed numbers, so the test follows the
    // defaults if they change.
    EXPECT_FALSE(u.shadowColor);
    EXPECT_EQ(u.shadowBlur, fresh->shadowBlur);
    EXPECT_EQ(u.translationTransform, fresh->translationTransform);
    EXPECT_DOUBLE_EQ(u.filter->filterIntensity, 0.4);

    EXPECT_EQ(model.renderData[2]->borderWidth, fresh->borderWidth) << "no style, no outline";
    EXPECT_TRUE(model.renderData[2]->borderColors.empty());
}

TEST_F(TemplateConverterTest, BackgroundAndAspectChoice) {
    package.picture("bg.png", 90, 160);
    // A background and a ratio name with what they should give. An empty titleKey means that the
    // name was not recognised or not given, and the canvas then keeps the document's own aspect.
    struct Case {
        const char* what;
        Json background;
        std::optional<std::string> ratioName;
        bool hasImage;
        std::optional<std::vector<std::string>> colors;
        std::optional<ui::IndexPath> selected;
        std::optional<std::string> titleKey;
    };
    // Colours take precedence over a picture, and a single colour is doubled into a gradient of
    // two equal ends. White is found in the colour list and so has a selected place, while the
    // three-colour gradient has none. A picture that cannot be read leaves the background with
    // neither image nor colours.
    const std::vector<Case> cases{
        {"picture", Json{{"id", "bg 1/.."}, {"image", "bg.png"}}, "9:16", true, std::nullopt, std::nullopt,
         "9:16"},
        {"colours win", Json{{"image", "bg.png"}, {"colors", {"#FFFFFF"}}}, "Poster", false,
         std::vector<std::string>{"#FFFFFF", "#FFFFFF"}, ui::IndexPath::forRow(4, 0), std::nullopt},
        {"gradient not in the list", Json{{"colors", {"#123456", "#654321", "#000000"}}}, std::nullopt, false,
         std::vector<std::string>{"#123456", "#654321", "#000000"}, std::nullopt, std::nullopt},
        {"unreadable picture", Json{{"image", "missing.png"}}, "1:1", false, std::nullopt, std::nullopt,
         "1:1"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        auto model = convert(Json{{"background", test.background}}, test.ratioName);
        EXPECT_EQ(bool(model.background.image), test.hasImage);
        EXPECT_EQ(model.background.colors, test.colors);
        EXPECT_EQ(model.background.selectedIndexPath, test.selected);
        // The id "bg 1/.." contains a space, a slash and dots. The resulting id may hold letters,
        // digits, underscores and hyphens only.
        if (test.hasImage) {
            ASSERT_TRUE(model.background.id);
            EXPECT_EQ(model.background.id->find_first_not_of(
                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"),
                      std::string::npos)
                << *model.background.id;
        }
        // Stays at the document's 0.5625 even where another ratio such as 1:1 is chosen.
        EXPECT_DOUBLE_EQ(model.resize.originalAspect, 1080.0 / 1920.0);
        const auto& setting = model.resize.aspectSetting;
        EXPECT_EQ(setting.titleKey, test.titleKey);
        if (!test.titleKey) {
            EXPECT_EQ(setting.type, foundation::CanvasSettingType::original);
            EXPECT_DOUBLE_EQ(setting.layoutAspect, 1080.0 / 1920.0);
        }
    }
}

TEST_F(TemplateConverterTest, ItemsWithoutUsableSizesAreLeftOutAndTheRestKeepTheirOrder) {
    package.picture("p.png", 10, 10);
    // Items b, c and e each have one unusable measure: a negative width, a font size of zero and a
    // height of zero. The good text d sits between them and must still follow a.
    auto model = convert(Json{
        {"items",
         {pictureItem("a", "p.png", item(0, 0, 100, 100)), pictureItem("b", "p.png", item(0, 0, -5, 100)),
          textItem("c", "zero", 0, item(0, 0, 100, 100)), textItem("d", "fine", 40, item(0, 0, 100, 100)),
          pictureItem("e", "p.png", item(0, 0, 100, 0))}}});
    std::vector<std::string> ids;
    for (const auto& l : model.renderData)
        ids.push_back(l->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "d"}));

    // Decoded directly because convert() always uses a canvas of 270 × 480. The box is valid and
    // the picture exists, so only the empty canvas can keep the item from being placed.
    auto config = materials::TemplateConfig::decode(R"({"width": 100, "height": 100, "items": [
        {"translatedX": 0, "translatedY": 0, "width": 10, "height": 10, "rotation": 0, "image": {"path": "p.png"}}]})");
    ASSERT_TRUE(config);
    EXPECT_TRUE(TemplateConverter::makeEditModel(*config, {{0, 0}, package.path(), std::nullopt, 1920})
                    .renderData.empty())
        << "a canvas without size places nothing";
}

TEST_F(TemplateConverterTest, ASubjectWithATemplateEffectOpensWithThatLook) {
    package.picture("subject.png", 120, 120, testkit::Pixel{128, 128, 128, 255});
    auto subject = pictureItem("subj", "subject.png", item(0, 0, 400, 400));
    subject["type"] = "model";
    // The effect is given by a class name, which the converter has to map to the editor's own
    // filter name.
    subject["image"]["filter"] = Json{{"id", "tpl-sepia"}, {"effectName", "GPUImageSepiaFilter"}};
    auto model = convert(Json{{"items", {subject}}});
    // The new variable hides the member function of the same name even within its own initialiser,
    // so the call needs this->.
    auto layer = this->layer<CutoutEditRenderModel>(model, 0);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->filter);
    EXPECT_EQ(layer->filter->filterName, "sepia");

    // The layer's view shows it as the editor opens the template.
    auto view = ui::make<CutoutImageRenderView>(layer, gfx::Rect{0, 0, 270, 480});
    window().addSubview(view);
    // Gives the run loop a turn after the view has entered the window, before the layer's picture
    // is read.
    runTurns(1);
    ASSERT_TRUE(layer->hdImage());
    // The subject is one flat grey of 128, so a single pixel in its middle is enough. An
    // unfiltered picture would have three equal channels and fail the margins of 10, and its red
    // of 128 would miss the 150.
    const auto probe = testkit::pixelAt(*layer->hdImage(), 60, 60);
    // Sepia turns the grey brown: red above green above blue, none of them grey any more.
    EXPECT_GT(probe.r, probe.g + 10) << probe;
    EXPECT_GT(probe.g, probe.b + 10) << probe;
    EXPECT_GT(probe.r, 150) << probe;
}

} // namespace

} // namespace editor
